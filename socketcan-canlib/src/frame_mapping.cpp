// How CANlib's frames map onto SocketCAN's struct can_frame and back.
#include "frame_mapping.h"

#include <linux/can/error.h>
#include <string.h>

#include "canlib_common/frame_limits.h"

namespace socketcan {

namespace {

// The kernel's error classes that stand for an error frame seen on the bus.
constexpr canid_t kBusErrorClasses =
    CAN_ERR_PROT | CAN_ERR_BUSERROR | CAN_ERR_ACK | CAN_ERR_TX_TIMEOUT;

}  // namespace

can_frame socketFrameFor(const canlib_common::FrameToWrite& checked, const void* msg) {
  can_frame frame;
  // Zeroing leaves len8_dlc at 0 and unused data bytes at 0 for any DLC up to 8.
  memset(&frame, 0, sizeof frame);
  frame.can_id = checked.id;
  if (checked.extended) frame.can_id |= CAN_EFF_FLAG;
  if (checked.remote) frame.can_id |= CAN_RTR_FLAG;
  // For example, DLC 12 gives len 8 and len8_dlc 12, while DLC 5 gives len 5 and len8_dlc 0.
  if (checked.dlc > CAN_MAX_DLEN) {
    frame.len = CAN_MAX_DLEN;
    frame.len8_dlc = static_cast<__u8>(checked.dlc);
  } else {
    frame.len = static_cast<__u8>(checked.dlc);
  }
  // This copies checked.data_bytes rather than dlc, so the number of bytes read from msg is
  // whatever the write check decided.
  if (checked.data_bytes > 0) memcpy(frame.data, msg, checked.data_bytes);
  return frame;
}

Received canlibFrameFor(const can_frame& frame, CanlibFrame* out, ControllerReport* report) {
  // Zeroing out first gives an error frame identifier 0, DLC 0 and no data.
  memset(out, 0, sizeof *out);
  if (frame.can_id & CAN_ERR_FLAG) {
    // Report fields are only ever set, never cleared, so the caller must pass a zeroed report.
    const canid_t classes = frame.can_id & CAN_ERR_MASK;
    if (classes & CAN_ERR_BUSOFF) report->bus_off = true;
    if (classes & CAN_ERR_RESTARTED) report->restarted = true;
    if (classes & CAN_ERR_CRTL) {
      // In kernel error frames, data[1] carries the controller status bits.
      if (frame.data[1] & CAN_ERR_CRTL_RX_OVERFLOW) report->rx_overflow = true;
      if (frame.data[1] & CAN_ERR_CRTL_ACTIVE) report->back_to_active = true;
    }
    // A frame with both bus-off and a bus-error class fills the report and is still handed out as
    // an error frame.
    if (!(classes & kBusErrorClasses)) return Received::kStateReport;
    out->flags = canMSG_ERROR_FRAME;
    return Received::kFrame;
  }

  const bool extended = (frame.can_id & CAN_EFF_FLAG) != 0;
  const bool remote = (frame.can_id & CAN_RTR_FLAG) != 0;
  out->id = static_cast<long>(frame.can_id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK));
  out->flags = (extended ? canMSG_EXT : canMSG_STD) | (remote ? canMSG_RTR : 0);
  // Clamping to 8 keeps the memcpy inside data whatever len says.
  const unsigned int length = frame.len <= CAN_MAX_DLEN ? frame.len : CAN_MAX_DLEN;
  // For example, len 8 with len8_dlc 12 gives DLC 12, while len8_dlc 5 or any value above
  // kMaxLargeDlc falls back to 8.
  const bool long_dlc = length == CAN_MAX_DLEN && frame.len8_dlc > CAN_MAX_DLEN &&
                        frame.len8_dlc <= canlib_common::kMaxLargeDlc;
  out->dlc = long_dlc ? frame.len8_dlc : length;
  // Remote frames leave the data at zero.
  if (!remote) memcpy(out->data, frame.data, length);
  return Received::kFrame;
}

}  // namespace socketcan
