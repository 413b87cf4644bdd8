// The bus lock on Windows: a mutex outside the shared memory (named after the bus, so that every
// process on it, 32-bit or 64-bit, uses the same one), leaving the lock record on the bus unused.
// A holder that dies leaves it abandoned, and the next taker's WAIT_ABANDONED is the death that
// busLockAcquire reports. An event is a semaphore per event of the bus, named by the event's offset
// in it; the event's record counts its waiters, so that a wake-up releases one count for each. A
// waiter that dies leaves a surplus wake-up behind (a spurious return later), never a missing one.
#include <stdio.h>
#include <stdlib.h>

#include "transport/bus_lock.h"
#include "transport/windows/windows_bus_objects.h"
#include "virtual_canlib_control.h"

namespace vcan {

namespace {

WindowsBusObjects busObjects;

// One semaphore handle per event that this process waited on or woke, found by the event's
// offset in the bus (the bus has one event per handle slot). Guarded by the bus lock.
constexpr int kWakeTableSize = 4 * VCAN_MAX_HANDLES;
// Surplus counts from dead waiters stay bounded by this.
constexpr LONG kMaxPendingWakeUps = 256;
struct WakeEntry {
  uintptr_t offset_plus_one;  // 0: free
  HANDLE semaphore;
};
WakeEntry wakeTable[kWakeTableSize];

// The semaphore of `event`, opened or created at first use; nullptr when that fails (the waiter
// then polls).
HANDLE wakeSemaphore(BusEvent* event) {
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(event) - reinterpret_cast<uintptr_t>(busObjects.base);
  for (int probe = 0; probe < kWakeTableSize; ++probe) {
    WakeEntry& entry = wakeTable[(offset / sizeof(BusEvent) + probe) % kWakeTableSize];
    if (entry.offset_plus_one == offset + 1) return entry.semaphore;
    if (entry.offset_plus_one != 0) continue;
    HANDLE semaphore = nullptr;
    if (busObjects.name_prefix == nullptr) {
      semaphore = CreateSemaphoreA(nullptr, 0, kMaxPendingWakeUps, nullptr);
    } else {
      char name[MAX_PATH];
      snprintf(name, sizeof name, "%s.wake%llu", busObjects.name_prefix,
               static_cast<unsigned long long>(offset));
      SECURITY_ATTRIBUTES attributes = busObjects.user->attributes;
      semaphore = CreateSemaphoreA(&attributes, 0, kMaxPendingWakeUps, name);
      // Another user's object of that name would let them withhold our wake-ups.
      if (semaphore != nullptr && GetLastError() == ERROR_ALREADY_EXISTS &&
          !ownedByUser(semaphore, *busObjects.user)) {
        CloseHandle(semaphore);
        semaphore = nullptr;
      }
    }
    if (semaphore == nullptr) return nullptr;
    entry.offset_plus_one = offset + 1;
    entry.semaphore = semaphore;
    return semaphore;
  }
  return nullptr;
}

HANDLE lockMutex() {
  HANDLE mutex = __atomic_load_n(&busObjects.lock, __ATOMIC_ACQUIRE);
  if (mutex != nullptr) return mutex;
  // A bus of this process alone: the first thread's unnamed mutex serves every thread.
  HANDLE created = CreateMutexA(nullptr, FALSE, nullptr);
  if (created == nullptr) {
    fprintf(stderr, "virtual CANlib: cannot create the bus lock (error %lu)\n", GetLastError());
    abort();
  }
  if (__atomic_compare_exchange_n(&busObjects.lock, &mutex, created, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    return created;
  }
  CloseHandle(created);
  return mutex;
}

}  // namespace

void useWindowsBusObjects(const WindowsBusObjects& objects) {
  busObjects = objects;
}

bool busLockAcquire(BusLockWord*) {
  const DWORD result = WaitForSingleObject(lockMutex(), INFINITE);
  if (result == WAIT_OBJECT_0) return false;
  if (result == WAIT_ABANDONED) return true;  // its holder died holding it: repair first
  fprintf(stderr, "virtual CANlib: cannot take the bus lock (error %lu)\n", GetLastError());
  abort();
}

void busLockRelease(BusLockWord*) {
  ReleaseMutex(lockMutex());
}

bool busEventWait(BusEvent* event, BusLockWord* lock, uint32_t milliseconds) {
  HANDLE semaphore = wakeSemaphore(event);
  ++event->sequence;  // the waiters, on Windows
  busLockRelease(lock);
  // A wake-up between the release and the wait stays counted in the semaphore: it is not lost.
  // INFINITE is 0xFFFFFFFF; never pass it by accident.
  const DWORD wait = milliseconds >= INFINITE ? INFINITE - 1 : milliseconds;
  if (semaphore != nullptr) {
    WaitForSingleObject(semaphore, wait);
  } else {
    Sleep(wait < 1 ? wait : 1);  // late, never wrong: the caller checks its condition
  }
  const bool holder_died = busLockAcquire(lock);
  if (event->sequence > 0) --event->sequence;
  return holder_died;
}

void busEventWakeAll(BusEvent* event) {
  const uint32_t waiters = event->sequence;
  if (waiters == 0) return;
  HANDLE semaphore = wakeSemaphore(event);
  if (semaphore == nullptr) return;
  const LONG wanted = waiters < static_cast<uint32_t>(kMaxPendingWakeUps)
                          ? static_cast<LONG>(waiters)
                          : kMaxPendingWakeUps;
  // Near the maximum (surplus from dead waiters), release what still fits, one at a time.
  if (!ReleaseSemaphore(semaphore, wanted, nullptr)) {
    for (LONG i = 0; i < wanted && ReleaseSemaphore(semaphore, 1, nullptr); ++i) {
    }
  }
}

void busLockForkedChild() {}

}  // namespace vcan
