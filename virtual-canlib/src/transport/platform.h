// The operating-system services the virtual CANlib needs besides the bus lock (bus_lock.h): a
// one-time initialisation, a monotonic clock and a few process facts. Each OS has its own
// platform.cpp in its folder (linux/, windows/), beside its bus_segment.cpp and bus_lock.cpp.
#ifndef VELMORA_VIRTUAL_CANLIB_PLATFORM_H
#define VELMORA_VIRTUAL_CANLIB_PLATFORM_H

#include <stdint.h>

namespace vcan {

// Runs `init` the first time it is called in the process, whichever thread comes first; the
// others wait until it has finished. The library has exactly one such initialisation.
void platformInitializeOnce(void (*init)(void));

// Milliseconds of a clock that never jumps (not the wall clock), the same in every process.
uint64_t platformMonotonicMs();
// Nanoseconds of that clock: for waits that must not end early, and for a number that differs
// from one process start to the next.
uint64_t platformMonotonicNs();

int32_t platformProcessId();
// True when no process `pid` runs any more (it exited, or it is a zombie waiting to be reaped).
// On Linux `pid` may also be a thread id: true when that thread is gone.
bool platformProcessGone(int32_t pid);
// Ends this process at once, as kill -9 would (for crash tests).
[[noreturn]] void platformKillSelf();
// Runs `handler` in the child after fork(); nothing on Windows.
void platformOnForkChild(void (*handler)(void));

}  // namespace vcan

#endif
