// canRead's outputs: how a frame a provider took for its reader reaches the caller.
#ifndef VELMORA_CANLIB_COMMON_RECEIVED_FRAME_H
#define VELMORA_CANLIB_COMMON_RECEIVED_FRAME_H

#include <stdint.h>

namespace canlib_common {

// A frame a provider took off its queue or socket for canRead, in CANlib's terms.
struct ReceivedFrame {
  long id;
  unsigned int dlc;       // as sent; above 8 only from a large-DLC sender
  unsigned int flags;     // canMSG_* as the frame came in, without the overrun flags
  const uint8_t* data;    // at least dataBytes(dlc) bytes unless remote
  unsigned long time_ms;  // the provider's time stamp
  bool software_overrun;  // frames were lost since the last read: the provider's queue was full
  bool hardware_overrun;  // frames were lost in the controller
};

// Fills canRead's outputs from `frame`, skipping each null one, and returns the flags given out
// (the frame's, plus canMSGERR_SW_OVERRUN / canMSGERR_HW_OVERRUN for its overruns).
unsigned int handOutToReader(const ReceivedFrame& frame, long* id, void* msg, unsigned int* dlc,
                             unsigned int* flag, unsigned long* time);

}  // namespace canlib_common

#endif
