// Taking frames off a handle's socket.
#include "frame_intake.h"

#include <errno.h>

#include "can_socket.h"

namespace socketcan {

namespace {

// The frames in flight are gone (bus-off, interface down): nobody will echo them.
void forgetFramesInFlight(HandleSlot& slot) {
  slot.opening.pending_echoes = 0;
  wakeSyncWaiters(slot);
}

void applyReport(HandleSlot& slot, const ControllerReport& report) {
  if (report.rx_overflow) slot.opening.hardware_overrun = true;
  if (report.restarted || report.back_to_active) slot.opening.bus_off = false;
  if (report.bus_off) {
    slot.opening.bus_off = true;
    forgetFramesInFlight(slot);
  }
}

}  // namespace

canStatus statusForSocketError(int error) {
  switch (error) {
    case EAGAIN:
    case ENOBUFS:
      return canERR_TXBUFOFL;
    case ENETDOWN:
      return canERR_HARDWARE;  // the interface is down: nothing goes out or comes in
    case ENODEV:
    case ENXIO:
      return canERR_NOTFOUND;  // the interface is gone
    default:
      return canERR_INTERNAL;
  }
}

Taken takeFrameForReader(HandleSlot& slot, QueuedFrame* out, canStatus* failure) {
  for (;;) {
    SocketFrame taken;
    switch (takeFrame(slot.opening.fd, &taken)) {
      case Taken::kEmpty:
        return Taken::kEmpty;
      case Taken::kFailed:
        if (errno == ENETDOWN) forgetFramesInFlight(slot);
        *failure = statusForSocketError(errno);
        return Taken::kFailed;
      case Taken::kFrame:
        break;
    }
    if (taken.drop_count != slot.opening.drops_seen) {
      slot.opening.drops_seen = taken.drop_count;
      slot.opening.software_overrun = true;
      // Own echoes may be among the lost frames: waiting for them would time out for ever.
      forgetFramesInFlight(slot);
    }
    if (taken.own_echo) {
      if (slot.opening.pending_echoes > 0 && --slot.opening.pending_echoes == 0)
        wakeSyncWaiters(slot);
      continue;
    }
    ControllerReport report = {};
    const Received kind = canlibFrameFor(taken.frame, &out->frame, &report);
    applyReport(slot, report);
    if (kind == Received::kStateReport) continue;
    out->time_ms = canlibTimeMs(taken.time_us);
    return Taken::kFrame;
  }
}

}  // namespace socketcan
