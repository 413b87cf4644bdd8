// The bus shared between processes: shared memory named by VCAN_BUS_ENV that the first process
// creates and the others map (linux/bus_segment.cpp: a POSIX shared-memory segment;
// windows/bus_segment.cpp: a named file mapping).
#ifndef VELMORA_VIRTUAL_CANLIB_BUS_SEGMENT_H
#define VELMORA_VIRTUAL_CANLIB_BUS_SEGMENT_H

#include "bus/bus_state.h"

namespace vcan {

// The bus named by the environment, created when nobody has, or nullptr (after one line on
// stderr saying why) when the name is unusable, the segment is another user's or open to others,
// was made by an incompatible version of the library, or is damaged, or when its memory cannot be
// reserved (a full /dev/shm). All of a returned bus's memory is reserved, so no later touch can
// fault for want of room (Linux: fallocate; Windows: a file mapping commits it when created).
// Joining may repair the bus after a death, as taking the lock does.
BusState* attachBusSegment();
// Unmaps a bus that attachBusSegment returned (POSIX).
void detachBusSegment(BusState* state);

// Sets up a bus in zeroed shared memory that nobody else uses before its header says ready.
void setUpNewSegment(BusState& state);

// The one line on stderr that says why the bus named `bus` cannot be used (printf-style reason).
void reportUnusableBus(const char* bus, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace vcan

#endif
