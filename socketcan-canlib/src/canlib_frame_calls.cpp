// The CANlib calls that move frames: canWrite, canWriteSync, canRead.
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "canlib.h"
#include "canlib_common/sync_deadline.h"
#include "canlib_common/write_arguments.h"
#include "frame_intake.h"
#include "frame_mapping.h"
#include "handle_table.h"

using namespace socketcan;

namespace {

constexpr uint64_t kUsPerMs = 1000;

uint64_t monotonicUs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

canStatus writeFrame(HandleSlot& slot, long id, const void* msg, unsigned int dlc,
                     unsigned int flag) {
  canlib_common::FrameToWrite checked;
  const canStatus status =
      canlib_common::checkWriteArguments(id, msg, dlc, flag, slot.open_flags, &checked);
  if (status != canOK) return status;
  // A bus-off controller takes frames and drops them; say so instead.
  if (slot.bus_off) return canERR_HARDWARE;
  const can_frame frame = socketFrameFor(checked, msg);
  if (write(slot.fd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
    return statusForSocketError(errno);
  }
  ++slot.pending_echoes;
  return canOK;
}

// Reads past other frames, keeping them for canRead, until this handle's echoes are all back or
// the socket is empty.
canStatus collectEchoes(HandleSlot& slot) {
  while (slot.pending_echoes > 0) {
    QueuedFrame frame;
    canStatus failure = canOK;
    const Intake intake = takeFrameForReader(slot, &frame, &failure);
    if (intake == Intake::kEmpty) break;
    if (intake == Intake::kFailed) return failure;
    if (!slot.queued.push(frame)) slot.software_overrun = true;
  }
  return canOK;
}

// Reads the wake-up away once nobody is woken by it any more.
void settleWakeUp(HandleSlot& slot) {
  if (!slot.wake_signalled || slot.sync_waiters > 0) return;
  uint64_t count;
  if (read(slot.wake_fd, &count, sizeof count) == sizeof count) slot.wake_signalled = false;
}

// Waits in poll, with the handle's lock released, for the socket or a wake-up; false when the
// handle was closed meanwhile.
bool pollReleased(HandleSlot& slot, int timeout_ms) {
  settleWakeUp(slot);
  pollfd waits[2] = {{slot.fd, POLLIN, 0}, {slot.wake_fd, POLLIN, 0}};
  ++slot.sync_waiters;
  pthread_mutex_unlock(&slot.lock);
  poll(waits, 2, timeout_ms);
  pthread_mutex_lock(&slot.lock);
  --slot.sync_waiters;
  if (!slot.in_use) {
    if (slot.sync_waiters == 0) pthread_cond_broadcast(&slot.idle);
    return false;
  }
  settleWakeUp(slot);
  return true;
}

canStatus waitForEchoes(HandleSlot& slot, unsigned long timeout) {
  const uint64_t deadline = canlib_common::syncDeadline(monotonicUs(), timeout, kUsPerMs);
  for (;;) {
    const canStatus collected = collectEchoes(slot);
    if (collected != canOK) return collected;
    if (slot.pending_echoes == 0) return canOK;
    if (slot.bus_off) return canERR_HARDWARE;
    const uint64_t now = monotonicUs();
    if (now >= deadline) return canERR_TIMEOUT;
    if (!pollReleased(slot, canlib_common::remainingWaitMs(deadline, now, kUsPerMs))) {
      return canERR_INVHANDLE;
    }
  }
}

canStatus readFrame(HandleSlot& slot, long* id, void* msg, unsigned int* dlc, unsigned int* flag,
                    unsigned long* time) {
  QueuedFrame taken;
  if (!slot.queued.empty()) {
    taken = slot.queued.pop();
  } else {
    canStatus failure = canOK;
    const Intake intake = takeFrameForReader(slot, &taken, &failure);
    if (intake == Intake::kEmpty) return canERR_NOMSG;
    if (intake == Intake::kFailed) return failure;
  }
  unsigned int flags = taken.frame.flags;
  if (slot.software_overrun) flags |= canMSGERR_SW_OVERRUN;
  if (slot.hardware_overrun) flags |= canMSGERR_HW_OVERRUN;
  slot.software_overrun = slot.hardware_overrun = false;
  // Only the frame's own data bytes are written; the rest of the caller's buffer stays as it was.
  if (msg != nullptr && !(flags & (canMSG_RTR | canMSG_ERROR_FRAME))) {
    memcpy(msg, taken.frame.data, canlib_common::dataBytes(taken.frame.dlc));
  }
  if (id != nullptr) *id = taken.frame.id;
  if (dlc != nullptr) *dlc = taken.frame.dlc;
  if (flag != nullptr) *flag = flags;
  if (time != nullptr) *time = taken.time_ms;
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
