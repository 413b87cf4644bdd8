// canRead's outputs.
#include "canlib_common/received_frame.h"

#include <string.h>

#include "canlib.h"
#include "canlib_common/frame_limits.h"

namespace canlib_common {

unsigned int handOutToReader(const ReceivedFrame& frame, long* id, void* msg, unsigned int* dlc,
                             unsigned int* flag, unsigned long* time) {
  unsigned int flags = frame.flags;
  if (frame.software_overrun) flags |= canMSGERR_SW_OVERRUN;
  if (frame.hardware_overrun) flags |= canMSGERR_HW_OVERRUN;
  // Only the frame's own data bytes are written; the rest of the caller's buffer stays as it was.
  if (msg != nullptr && !(flags & canMSG_RTR)) memcpy(msg, frame.data, dataBytes(frame.dlc));
  if (id != nullptr) *id = frame.id;
  if (dlc != nullptr) *dlc = frame.dlc;
  if (flag != nullptr) *flag = flags;
  if (time != nullptr) *time = frame.time_ms;
  return flags;
}

}  // namespace canlib_common
