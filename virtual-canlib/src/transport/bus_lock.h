// The bus lock: one holder at a time, across every process on the bus, surviving the death of its
// holder; and the wake-ups that threads wait for with the lock let go.
//
// Both records lie inside the bus state, so they may be in shared memory mapped by 32-bit and
// 64-bit processes alike: fixed-width fields, eight bytes each, the same on every architecture.
// All-zero bytes are a free lock and a valid event. An implementation may keep its lock outside
// the shared memory instead (a named mutex) and leave the lock record unused; what it must keep is
// the contract below: the lock is taken in any case, and a holder's death is reported once, to the
// next taker, who repairs the bus before doing anything else with it.
//
// Linux (bus_lock_linux.cpp): a futex word holding the holder's thread id; a waiter that finds
// the word unchanged for a while asks whether that thread still lives, as the bus asks about the
// owners of handles, and takes the lock over when it does not. No robust list, so it works the same
// under qemu-user. Windows (bus_lock_windows.cpp): a named mutex, whose WAIT_ABANDONED tells the
// holder's death.
#ifndef VELMORA_VIRTUAL_CANLIB_BUS_LOCK_H
#define VELMORA_VIRTUAL_CANLIB_BUS_LOCK_H

#include <stdint.h>

namespace vcan {

struct alignas(8) BusLockWord {
  uint32_t holder;  // Linux: the holder's thread id and a waiters bit, 0 when free
  uint32_t spare;
};

struct alignas(8) BusEvent {
  uint32_t sequence;  // Linux: a futex word bumped by every wake-up; Windows: its waiters
  uint32_t spare;
};

// Takes the lock, waiting as long as it takes. True when its previous holder died holding it: the
// caller holds it now and must make the guarded state whole before anything else.
bool busLockAcquire(BusLockWord* lock);
void busLockRelease(BusLockWord* lock);

// Waits at most `milliseconds` for a wake-up of `event`, with `lock` (held by the caller) let go
// meanwhile and held again on return; may return early or spuriously. Returns what
// busLockAcquire returned on taking the lock again. A waiter that dies leaves nothing behind that
// could block or lose a later wake-up.
bool busEventWait(BusEvent* event, BusLockWord* lock, uint32_t milliseconds);
// Wakes every waiter of `event`; the caller holds the lock the waiters use.
void busEventWakeAll(BusEvent* event);

// In a child made by fork(): the calling thread is another thread than the one it was copied from.
void busLockForkedChild();

}  // namespace vcan

#endif
