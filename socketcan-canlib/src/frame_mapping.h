// How CANlib's frames map onto SocketCAN's struct can_frame and back. No system calls here.
#ifndef VELMORA_SOCKETCAN_FRAME_MAPPING_H
#define VELMORA_SOCKETCAN_FRAME_MAPPING_H

#include <linux/can.h>
#include <stdint.h>

#include "canlib.h"
#include "canlib_common/write_arguments.h"

namespace socketcan {

// The frame canWrite puts on the socket. A DLC of 9 to 15 travels as 8 bytes with len8_dlc set,
// which a controller in CC_LEN8_DLC mode sends as given.
can_frame socketFrameFor(const canlib_common::FrameToWrite& checked, const void* msg);

// A frame as canRead hands it out.
struct CanlibFrame {
  long id;
  unsigned int dlc;
  unsigned int flags;
  uint8_t data[8];
};

// What a received can_frame means to a CANlib reader.
enum class Received {
  kFrame,        // a data or remote frame, or an error frame on the bus: hand it out
  kStateReport,  // a controller report only: it changes the handle's state, nobody reads it
};

// The controller state that kernel error frames report.
struct ControllerReport {
  bool bus_off;         // the controller went bus-off
  bool restarted;       // it came back (restart after bus-off)
  bool back_to_active;  // it recovered to error active
  bool rx_overflow;     // its receive buffer overflowed: frames were lost in the hardware
};

// Maps a received can_frame. Error frames of the protocol, bus-error, acknowledge and transmit
// timeout classes come out as CANlib's error frame (identifier 0, no data); controller, bus-off
// and restart classes only fill *report.
Received canlibFrameFor(const can_frame& frame, CanlibFrame* out, ControllerReport* report);

}  // namespace socketcan

#endif
