// Kernel clocks and time stamps in microseconds, the unit the library keeps its times in.
#ifndef VELMORA_SOCKETCAN_CLOCK_US_H
#define VELMORA_SOCKETCAN_CLOCK_US_H

#include <stdint.h>
#include <sys/time.h>
#include <time.h>

namespace socketcan {

// Microseconds in `seconds` plus `fraction_us` (kernel times are never negative).
inline uint64_t microseconds(time_t seconds, uint64_t fraction_us) {
  return static_cast<uint64_t>(seconds) * 1000000u + fraction_us;
}

// A socket's time stamp (SO_TIMESTAMP).
inline uint64_t microseconds(const timeval& stamp) {
  return microseconds(stamp.tv_sec, static_cast<uint64_t>(stamp.tv_usec));
}

// Now on `clock` (CLOCK_REALTIME, CLOCK_MONOTONIC).
inline uint64_t clockNowUs(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return microseconds(now.tv_sec, static_cast<uint64_t>(now.tv_nsec) / 1000u);
}

}  // namespace socketcan

#endif
