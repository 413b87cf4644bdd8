// What the POSIX and the Windows bus segments have in common.
#include <stdarg.h>
#include <stdio.h>

#include "bus/bus_storage.h"
#include "transport/bus_segment.h"
#include "transport/platform.h"

namespace vcan {

void setUpNewSegment(BusState& state) {
  // The header fields are written before ready is stored with release ordering, so a joiner that
  // reads ready with an acquire load sees the whole initialized bus.
  state.header.creator_pid = platformProcessId();
  initializeBusState(state);
  state.header.magic = kSegmentMagic;
  state.header.format_version = kSegmentFormatVersion;
  state.header.size = sizeof(BusState);
  __atomic_store_n(&state.header.ready, 1u, __ATOMIC_RELEASE);
}

void reportUnusableBus(const char* bus, const char* format, ...) {
  char reason[400];
  va_list arguments;
  va_start(arguments, format);
  // Reasons longer than 399 characters are cut off; the printed line still ends with the
  // canERR_DRIVER note.
  vsnprintf(reason, sizeof reason, format, arguments);
  va_end(arguments);
  fprintf(stderr, "virtual CANlib: bus \"%s\": %s; canOpenChannel gives canERR_DRIVER\n", bus,
          reason);
}

}  // namespace vcan
