/*
 * Formats a reason into a fixed buffer and prints one stderr line naming the bus and saying
 * canOpenChannel gives canERR_DRIVER.
 */
#include <stdarg.h>
#include <stdio.h>

#include "bus_segment.h"

namespace vcan {

void reportUnusableBus(const char* bus, const char* format, ...) {
  char reason[400];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(reason, sizeof reason, format, arguments);
  va_end(arguments);
  fprintf(stderr, "virtual CANlib: bus \"%s\": %s; canOpenChannel gives canERR_DRIVER\n", bus,
          reason);
}

}  // namespace vcan
