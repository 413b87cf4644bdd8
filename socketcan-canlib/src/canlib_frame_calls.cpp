// The CANlib calls that move frames: canWrite, canWriteSync, canRead.
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <unistd.h>

#include "canlib.h"
#include "canlib_common/received_frame.h"
#include "canlib_common/sync_deadline.h"
#include "canlib_common/write_arguments.h"
#include "clock_us.h"
#include "frame_intake.h"
#include "frame_mapping.h"
#include "handle_table.h"

using namespace socketcan;

namespace {

constexpr uint64_t kUsPerMs = 1000;

canStatus writeFrame(HandleSlot& slot, long id, const void* msg, unsigned int dlc,
                     unsigned int flag) {
  canlib_common::FrameToWrite checked;
  const canStatus status =
      canlib_common::checkWriteArguments(id, msg, dlc, flag, slot.opening.open_flags, &checked);
  if (status != canOK) return status;
  // A bus-off controller takes frames and drops them; say so instead.
  if (slot.opening.bus_off) return canERR_HARDWARE;
  const can_frame frame = socketFrameFor(checked, msg);
  if (write(slot.opening.fd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
    return statusForSocketError(errno);
  }
  ++slot.opening.pending_echoes;
  return canOK;
}

// Reads past other frames, keeping them for canRead, until this handle's echoes are all back or
// the socket is empty.
canStatus collectEchoes(HandleSlot& slot) {
  while (slot.opening.pending_echoes > 0) {
    QueuedFrame frame;
    canStatus failure = canOK;
    const Taken result = takeFrameForReader(slot, &frame, &failure);
    if (result == Taken::kEmpty) break;
    if (result == Taken::kFailed) return failure;
    if (!slot.opening.queued.push(frame)) slot.opening.software_overrun = true;
  }
  return canOK;
}

// Reads the wake-up away once nobody is woken by it any more.
void settleWakeUp(HandleSlot& slot) {
  if (!slot.opening.wake_signalled || slot.opening.sync_waiters > 0) return;
  uint64_t count;
  if (read(slot.opening.wake_fd, &count, sizeof count) == sizeof count) {
    slot.opening.wake_signalled = false;
  }
}

// Waits in poll, with the handle's lock released, for the socket or a wake-up; false when the
// handle was closed meanwhile.
bool pollReleased(HandleSlot& slot, int timeout_ms) {
  settleWakeUp(slot);
  pollfd waits[2] = {{slot.opening.fd, POLLIN, 0}, {slot.opening.wake_fd, POLLIN, 0}};
  ++slot.opening.sync_waiters;
  pthread_mutex_unlock(&slot.lock);
  poll(waits, 2, timeout_ms);
  pthread_mutex_lock(&slot.lock);
  --slot.opening.sync_waiters;
  if (!slot.in_use) {
    if (slot.opening.sync_waiters == 0) pthread_cond_broadcast(&slot.idle);
    return false;
  }
  settleWakeUp(slot);
  return true;
}

canStatus waitForEchoes(HandleSlot& slot, unsigned long timeout) {
  const uint64_t deadline =
      canlib_common::syncDeadline(clockNowUs(CLOCK_MONOTONIC), timeout, kUsPerMs);
  for (;;) {
    const canStatus collected = collectEchoes(slot);
    if (collected != canOK) return collected;
    if (slot.opening.pending_echoes == 0) return canOK;
    if (slot.opening.bus_off) return canERR_HARDWARE;
    const uint64_t now = clockNowUs(CLOCK_MONOTONIC);
    if (now >= deadline) return canERR_TIMEOUT;
    if (!pollReleased(slot, canlib_common::remainingWaitMs(deadline, now, kUsPerMs))) {
      return canERR_INVHANDLE;
    }
  }
}

canStatus readFrame(HandleSlot& slot, long* id, void* msg, unsigned int* dlc, unsigned int* flag,
                    unsigned long* time) {
  QueuedFrame taken;
  if (!slot.opening.queued.empty()) {
    taken = slot.opening.queued.pop();
  } else {
    canStatus failure = canOK;
    const Taken result = takeFrameForReader(slot, &taken, &failure);
    if (result == Taken::kEmpty) return canERR_NOMSG;
    if (result == Taken::kFailed) return failure;
  }
  // An error frame comes with DLC 0 (frame_mapping.h), so it hands out no data.
  const canlib_common::ReceivedFrame received = {
      taken.frame.id,
      taken.frame.dlc,
      taken.frame.flags,
      taken.frame.data,
      taken.time_ms,
      slot.opening.software_overrun,
      slot.opening.hardware_overrun,
  };
  slot.opening.software_overrun = slot.opening.hardware_overrun = false;
  canlib_common::handOutToReader(received, id, msg, dlc, flag, time);
  return canOK;
}

}  // namespace

extern "C" {

canStatus CANLIBAPI canWrite(const CanHandle hnd, long id, void* msg, unsigned int dlc,
                             unsigned int flag) {
  LockedHandle handle(hnd);
  if (handle.slot() == nullptr) return canERR_INVHANDLE;
  return writeFrame(*handle.slot(), id, msg, dlc, flag);
}

canStatus CANLIBAPI canWriteSync(const CanHandle hnd, unsigned long timeout) {
  LockedHandle handle(hnd);
  if (handle.slot() == nullptr) return canERR_INVHANDLE;
  return waitForEchoes(*handle.slot(), timeout);
}

canStatus CANLIBAPI canRead(const CanHandle hnd, long* id, void* msg, unsigned int* dlc,
                            unsigned int* flag, unsigned long* time) {
  LockedHandle handle(hnd);
  if (handle.slot() == nullptr) return canERR_INVHANDLE;
  return readFrame(*handle.slot(), id, msg, dlc, flag, time);
}

}  // extern "C"
