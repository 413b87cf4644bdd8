// The kernel objects of the bus a Windows process is on, as the segment code
// (bus_segment_windows.cpp) hands them to the bus lock (bus_lock_windows.cpp): the named mutex that
// is the lock, outside the shared memory, and how to name the wake-up objects of the bus's events.
#ifndef VELMORA_VIRTUAL_CANLIB_WINDOWS_BUS_OBJECTS_H
#define VELMORA_VIRTUAL_CANLIB_WINDOWS_BUS_OBJECTS_H

#include <windows.h>

#include "transport/windows/windows_user_security.h"

namespace vcan {

struct WindowsBusObjects {
  HANDLE lock;               // the bus mutex, kept open for the life of the process; nullptr: an
                             // unnamed one, made at first use (a bus of this process alone)
  const void* base;          // where the bus is mapped: an event is named by its offset from it
  const char* name_prefix;   // "Local\<bus>.<SID>", or nullptr: unnamed objects (a private bus)
  const UserSecurity* user;  // whose the wake-up objects are; nullptr with a private bus
};

// Called once, by the code that attached the bus, before anything locks it.
void useWindowsBusObjects(const WindowsBusObjects& objects);

}  // namespace vcan

#endif
