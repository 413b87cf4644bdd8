// The library's handles.
#include "handle_table.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace socketcan {

namespace {

// Set up when the library is loaded, before any call can come.
Library the_library;

}  // namespace

Library& library() {
  return the_library;
}

LockedHandle::LockedHandle(CanHandle hnd) {
  // For an out-of-range handle no lock is taken and slot_ stays null, so slot() returns null and
  // the destructor unlocks nothing.
  if (hnd < 0 || hnd >= kMaxHandles) return;
  slot_ = &library().handles[hnd];
  pthread_mutex_lock(&slot_->lock);
  // The lock stays held even for a slot not in use, and the destructor releases it.
  open_ = slot_->in_use;
}

LockedHandle::~LockedHandle() {
  if (slot_ != nullptr) pthread_mutex_unlock(&slot_->lock);
}

void wakeSyncWaiters(HandleSlot& slot) {
  // While wake_signalled is set, no further write is made; settleWakeUp clears it by reading the
  // eventfd.
  if (slot.opening.sync_waiters == 0 || slot.opening.wake_signalled) return;
  const uint64_t one = 1;
  if (write(slot.opening.wake_fd, &one, sizeof one) == sizeof one)
    slot.opening.wake_signalled = true;
}

unsigned long canlibTimeMs(uint64_t time_us) {
  const uint64_t epoch = __atomic_load_n(&library().epoch_us, __ATOMIC_RELAXED);
  // Stamps at or before the epoch give 0; for example, epoch plus 2500 microseconds gives 2.
  return time_us > epoch ? static_cast<unsigned long>((time_us - epoch) / 1000u) : 0;
}

}  // namespace socketcan
