// The CANlib calls that move frames: canWrite, canWriteSync, canRead.
#include <string.h>

#include "bus/simulated_bus.h"
#include "calls/canlib_call.h"
#include "canlib_common/received_frame.h"
#include "canlib_common/sync_deadline.h"
#include "canlib_common/write_arguments.h"
#include "transport/platform.h"

using namespace vcan;

namespace {

constexpr uint64_t kNsPerMs = 1000000;

// Checks a frame for canWrite and builds it as receivers will see it; canOK or canERR_PARAM.
canStatus frameToWrite(const HandleSlot& slot, long id, const void* msg, unsigned int dlc,
                       unsigned int flag, VcanFrame* frame) {
  canlib_common::FrameToWrite checked;
  const canStatus status =
      canlib_common::checkWriteArguments(id, msg, dlc, flag, slot.open_flags, &checked);
  if (status != canOK) return status;

  memset(frame, 0, sizeof *frame);
  frame->id = static_cast<int32_t>(checked.id);
  frame->flags = checked.flags;
  frame->dlc = checked.dlc;
  if (checked.data_bytes > 0) memcpy(frame->data, msg, checked.data_bytes);
  return canOK;
}

canStatus writeFrame(Bus& bus, CanHandle hnd, long id, const void* msg, unsigned int dlc,
                     unsigned int flag, VcanFrame* frame) {
  const HandleSlot* slot = findHandle(bus, hnd);
  if (slot == nullptr) return canERR_INVHANDLE;
  const canStatus checked = frameToWrite(*slot, id, msg, dlc, flag, frame);
  return checked != canOK ? checked : transmit(bus, slotIndex(bus, slot), *frame);
}

canStatus waitForTransmit(BusLock& lock, CanHandle hnd, unsigned long timeout) {
  HandleSlot* slot = findHandle(*lock, hnd);
  if (slot == nullptr) return canERR_INVHANDLE;
  if (slot->transmit.count() == 0) return canOK;

  const uint32_t generation = slot->generation;
  const uint64_t deadline = canlib_common::syncDeadline(platformMonotonicNs(), timeout, kNsPerMs);
  for (;;) {
    const uint64_t now = platformMonotonicNs();
    if (now >= deadline) return canERR_TIMEOUT;
    ++slot->sync_waiters;
    lock.wait(&slot->transmit_progress,
              static_cast<uint32_t>(canlib_common::remainingWaitMs(deadline, now, kNsPerMs)));
    --slot->sync_waiters;
    if (!slot->in_use || slot->generation != generation) return canERR_INVHANDLE;
    if (slot->transmit.count() == 0) return canOK;
  }
}

canStatus readFrame(Bus& bus, CanHandle hnd, long* id, void* msg, unsigned int* dlc,
                    unsigned int* flag, unsigned long* time, VcanFrame* frame) {
  HandleSlot* slot = findHandle(bus, hnd);
  if (slot == nullptr) return canERR_INVHANDLE;
  if (slot->receive.count() == 0) return canERR_NOMSG;

  *frame = slot->receive.pop();
  const canlib_common::ReceivedFrame received = {
      frame->id,
      frame->dlc,
      frame->flags,
      frame->data,
      frame->time_ms,
      slot->overrun_pending != 0,  // software overrun
      false,                       // a simulated controller never overflows
  };
  slot->overrun_pending = 0;
  // The call log records the frame as the caller got it.
  frame->flags = canlib_common::handOutToReader(received, id, msg, dlc, flag, time);
  return canOK;
}

// The slot of an open handle of this process, found without the bus lock (unlocked_fields.h says
// what that may read and why it is safe), or nullptr when that cannot be told cheaply: no such
// handle, or a fault armed or calls being recorded, which need the locked path. Not while a
// delivery is committed: one left by a process that died half-way is finished only under the
// lock, and until then this queue may be empty while another receiver already has the frame.
const HandleSlot* slotSeenUnlocked(Bus& bus, CanHandle hnd) {
  if (hnd < 0 || hnd >= VCAN_MAX_HANDLES) return nullptr;
  if (__atomic_load_n(&bus.shared.delivery.committed, __ATOMIC_ACQUIRE) != 0) return nullptr;
  if (peek(bus.local.fault_count) != 0 || peek(bus.local.recording) != 0) return nullptr;
  const LocalHandle& local = bus.local.handles[hnd];
  if (!__atomic_load_n(&local.in_use, __ATOMIC_ACQUIRE)) return nullptr;
  const int32_t index = peek(local.slot);
  if (index < 0 || index >= VCAN_MAX_HANDLES) return nullptr;
  const HandleSlot& slot = bus.shared.handles[index];
  // The opening's generation tells it from any later opening of the slot, by whichever process;
  // the owner's token (64 bits, not atomic on every target) is left to the locked path.
  if (!__atomic_load_n(&slot.in_use, __ATOMIC_ACQUIRE) ||
      peek(slot.generation) != peek(local.generation)) {
    return nullptr;
  }
  return &slot;
}

template <uint32_t Capacity>
bool seenEmpty(const FrameRing<Capacity>& ring) {
  return (__atomic_load_n(&ring.position, __ATOMIC_ACQUIRE) >> 16) == 0;
}

// A reader polling an empty queue, or a sender whose frames have all gone out, must not take the
// bus lock from the other side just to learn that: a few loads tell. Everything else goes the
// locked way; a frame arriving meanwhile is read by the next poll.
bool receiveQueueSeenEmpty(Bus& bus, CanHandle hnd) {
  const HandleSlot* slot = slotSeenUnlocked(bus, hnd);
  return slot != nullptr && seenEmpty(slot->receive);
}

bool transmitQueueSeenEmpty(Bus& bus, CanHandle hnd) {
  const HandleSlot* slot = slotSeenUnlocked(bus, hnd);
  return slot != nullptr && seenEmpty(slot->transmit);
}

}  // namespace

extern "C" {

canStatus CANLIBAPI canWrite(const CanHandle hnd, long id, void* msg, unsigned int dlc,
                             unsigned int flag) {
  VcanFrame frame{};
  return runStatusCall(
      VCAN_CALL_WRITE, hnd,
      [&](BusLock& bus) { return writeFrame(*bus, hnd, id, msg, dlc, flag, &frame); },
      [&](VcanCallRecord& record) {
        const int64_t args[4] = {id, dlc, flag, msg != nullptr};
        for (int i = 0; i < 4; ++i) record.args[i] = args[i];
        // The data is known only when the frame was taken; the caller's buffer is not read again.
        record.frame = frame;
        record.frame.id = static_cast<int32_t>(id);
        record.frame.flags = flag;
        record.frame.dlc = dlc;
      });
}

canStatus CANLIBAPI canWriteSync(const CanHandle hnd, unsigned long timeout) {
  Bus unlocked = theBus();
  if (transmitQueueSeenEmpty(unlocked, hnd)) return canOK;
  return runStatusCall(
      VCAN_CALL_WRITE_SYNC, hnd, [&](BusLock& bus) { return waitForTransmit(bus, hnd, timeout); },
      [&](VcanCallRecord& record) { record.args[0] = static_cast<int64_t>(timeout); });
}

canStatus CANLIBAPI canRead(const CanHandle hnd, long* id, void* msg, unsigned int* dlc,
                            unsigned int* flag, unsigned long* time) {
  Bus unlocked = theBus();
  if (receiveQueueSeenEmpty(unlocked, hnd)) return canERR_NOMSG;
  VcanFrame frame{};
  return runStatusCall(
      VCAN_CALL_READ, hnd,
      [&](BusLock& bus) { return readFrame(*bus, hnd, id, msg, dlc, flag, time, &frame); },
      [&](VcanCallRecord& record) { record.frame = frame; });
}

}  // extern "C"
