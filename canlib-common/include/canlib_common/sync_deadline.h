// canWriteSync's wait: its deadline on a clock finer than milliseconds, and what is left of it in
// the whole milliseconds that poll and futex waits take. Counted finer and rounded up, so that a
// wait never ends before its timeout.
#ifndef VELMORA_CANLIB_COMMON_SYNC_DEADLINE_H
#define VELMORA_CANLIB_COMMON_SYNC_DEADLINE_H

#include <stdint.h>

namespace canlib_common {

// `timeout_ms` after `start`, on a clock of `units_per_ms` units per millisecond; a deadline
// beyond the clock's range is its end.
constexpr uint64_t syncDeadline(uint64_t start, unsigned long timeout_ms, uint64_t units_per_ms) {
  const uint64_t timeout = timeout_ms;  // unsigned long is 32 bits wide on some targets
  const uint64_t units = timeout > UINT64_MAX / units_per_ms ? UINT64_MAX : timeout * units_per_ms;
  return units > UINT64_MAX - start ? UINT64_MAX : start + units;
}

// Whole milliseconds from `now` to a later `deadline`, rounded up, at most INT32_MAX.
constexpr int32_t remainingWaitMs(uint64_t deadline, uint64_t now, uint64_t units_per_ms) {
  const uint64_t left = deadline - now;
  const uint64_t ms = left / units_per_ms + (left % units_per_ms != 0 ? 1 : 0);
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

}  // namespace canlib_common

#endif
