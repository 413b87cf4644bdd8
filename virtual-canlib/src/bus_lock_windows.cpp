// The bus lock on Windows. The Windows build keeps its bus inside the process, so the lock is an
// SRW lock in the lock record and a holder cannot die and leave it held. A bus shared between
// processes would use a named mutex outside the shared memory instead, whose WAIT_ABANDONED is
// the death that busLockAcquire reports.
#include <windows.h>

#include "bus_lock.h"

namespace vcan {

static_assert(sizeof(SRWLOCK) <= sizeof(BusLockWord), "BusLockWord too small");
static_assert(sizeof(CONDITION_VARIABLE) <= sizeof(BusEvent), "BusEvent too small");

static SRWLOCK* nativeLock(BusLockWord* lock) {
  return reinterpret_cast<SRWLOCK*>(lock);
}
static CONDITION_VARIABLE* nativeCondition(BusEvent* event) {
  return reinterpret_cast<CONDITION_VARIABLE*>(event);
}

// All-zero bytes are SRWLOCK_INIT and CONDITION_VARIABLE_INIT.
bool busLockAcquire(BusLockWord* lock) {
  AcquireSRWLockExclusive(nativeLock(lock));
  return false;
}

void busLockRelease(BusLockWord* lock) {
  ReleaseSRWLockExclusive(nativeLock(lock));
}

bool busEventWait(BusEvent* event, BusLockWord* lock, uint32_t milliseconds) {
  // INFINITE is 0xFFFFFFFF; never pass it by accident.
  const DWORD wait = milliseconds >= INFINITE ? INFINITE - 1 : milliseconds;
  SleepConditionVariableSRW(nativeCondition(event), nativeLock(lock), wait, 0);
  return false;
}

void busEventWakeAll(BusEvent* event) {
  WakeAllConditionVariable(nativeCondition(event));
}

void busLockForkedChild() {}

}  // namespace vcan
