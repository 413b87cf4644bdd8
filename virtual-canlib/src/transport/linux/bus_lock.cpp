// The bus lock on Linux: a futex word of our own in the shared state, holding the holder's thread
// id. Nothing in it depends on the C library's lock layouts or on the kernel's robust-futex list,
// so 32-bit and 64-bit processes share it, and it works the same under qemu-user.
#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "transport/bus_lock.h"
#include "transport/platform.h"

namespace vcan {

namespace {

// Set in the word while a thread may sleep on it, so that the release knows to wake one. Thread
// ids stay far below it (the kernel's limit is 2^22).
constexpr uint32_t kWaiters = 0x80000000u;

// The bus lock is held for tens of nanoseconds. A reader polling against a sender would otherwise
// sleep in the kernel and be woken for nearly every frame, which costs microseconds each time;
// a short spin first keeps both threads running.
constexpr int kSpinAttempts = 200;

// How long a waiter sleeps before it asks whether the holder still lives. Only a holder that died
// (or a test holding the bus on purpose) keeps the lock that long, so the question is rare.
constexpr uint32_t kHolderCheckMs = 20;

thread_local uint32_t cachedThreadId = 0;

uint32_t currentThreadId() {
  if (cachedThreadId == 0) cachedThreadId = static_cast<uint32_t>(gettid());
  return cachedThreadId;
}

inline void pauseCpu() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

// FUTEX_WAIT and _WAKE, not the _PRIVATE kinds: the word may be shared with other processes.
// Returns false only on a timeout; a wake-up, a changed word or a signal all return true, and the
// caller looks again.
bool futexWait(uint32_t* word, uint32_t expected, uint32_t milliseconds) {
  timespec timeout;
  timeout.tv_sec = static_cast<time_t>(milliseconds / 1000);
  timeout.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  const long result = syscall(SYS_futex, word, FUTEX_WAIT, expected, &timeout, nullptr, 0);
  return !(result == -1 && errno == ETIMEDOUT);
}

void futexWake(uint32_t* word, int count) {
  syscall(SYS_futex, word, FUTEX_WAKE, count, nullptr, nullptr, 0);
}

bool tryTake(uint32_t* word, uint32_t expected, uint32_t desired) {
  return __atomic_compare_exchange_n(word, &expected, desired, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED);
}

// The lock is busy: sleep on the word with the waiters bit set. A thread taking the lock here sets
// the bit too, since others may still sleep. A word that stays the same for kHolderCheckMs names
// a holder that may be dead; when it is, the first waiter to swap the word takes the lock over.
bool acquireContended(uint32_t* word, uint32_t self) {
  const uint32_t taken = self | kWaiters;
  for (;;) {
    uint32_t seen = __atomic_load_n(word, __ATOMIC_RELAXED);
    if (seen == 0) {
      if (tryTake(word, 0, taken)) return false;
      continue;
    }
    if (!(seen & kWaiters)) {
      if (!__atomic_compare_exchange_n(word, &seen, seen | kWaiters, false, __ATOMIC_RELAXED,
                                       __ATOMIC_RELAXED)) {
        continue;
      }
      seen |= kWaiters;
    }
    if (futexWait(word, seen, kHolderCheckMs)) continue;
    const int32_t holder = static_cast<int32_t>(seen & ~kWaiters);
    if (platformProcessGone(holder) && tryTake(word, seen, taken)) return true;
  }
}

}  // namespace

bool busLockAcquire(BusLockWord* lock) {
  uint32_t* word = &lock->holder;
  const uint32_t self = currentThreadId();
  if (tryTake(word, 0, self)) return false;
  // Watch the word with plain loads and try again only once it looks free, so the spinning core
  // does not keep stealing the cache line.
  for (int attempt = 0; attempt < kSpinAttempts; ++attempt) {
    pauseCpu();
    if (__atomic_load_n(word, __ATOMIC_RELAXED) == 0 && tryTake(word, 0, self)) return false;
  }
  return acquireContended(word, self);
}

void busLockRelease(BusLockWord* lock) {
  if (__atomic_exchange_n(&lock->holder, 0u, __ATOMIC_RELEASE) & kWaiters) {
    futexWake(&lock->holder, 1);
  }
}

// A futex rather than a process-shared condition variable: a condition variable keeps waiter
// counts in user space, and a waiter killed in the middle of a wait would leave them wrong for good
// (a later broadcast may then block). A futex keeps nothing of a dead waiter.
bool busEventWait(BusEvent* event, BusLockWord* lock, uint32_t milliseconds) {
  // Read under the lock: a wake-up after the release changes the word, so the wait returns at once.
  const uint32_t seen = __atomic_load_n(&event->sequence, __ATOMIC_ACQUIRE);
  busLockRelease(lock);
  futexWait(&event->sequence, seen, milliseconds);
  return busLockAcquire(lock);
}

void busEventWakeAll(BusEvent* event) {
  __atomic_add_fetch(&event->sequence, 1, __ATOMIC_RELEASE);
  futexWake(&event->sequence, 0x7fffffff);
}

void busLockForkedChild() {
  cachedThreadId = 0;
}

}  // namespace vcan
