// canWrite's arguments.
#include "canlib_common/write_arguments.h"

#include "canlib_common/frame_limits.h"

namespace canlib_common {

canStatus checkWriteArguments(long id, const void* msg, unsigned int dlc, unsigned int flag,
                              int open_flags, FrameToWrite* frame) {
  const bool extended = (flag & canMSG_EXT) != 0;
  const bool remote = (flag & canMSG_RTR) != 0;
  // EXT with STD is refused; STD alone or neither means a standard id.
  if (extended && (flag & canMSG_STD)) return canERR_PARAM;
  // An id of 0x800 is refused as standard but taken with canMSG_EXT, whose limit is 0x20000000.
  if (id < 0 || id >= (extended ? kExtendedIdLimit : kStandardIdLimit)) return canERR_PARAM;
  const bool large_dlc = (open_flags & canOPEN_ACCEPT_LARGE_DLC) != 0;
  // A DLC of 9 is refused unless the handle was opened with canOPEN_ACCEPT_LARGE_DLC, which allows
  // up to 15.
  if (dlc > (large_dlc ? kMaxLargeDlc : kMaxClassicDlc)) return canERR_PARAM;
  // A remote frame or a DLC of 0 may come with a null msg.
  if (msg == nullptr && dlc > 0 && !remote) return canERR_PARAM;

  frame->id = static_cast<uint32_t>(id);
  frame->extended = extended;
  frame->remote = remote;
  frame->dlc = dlc;
  // A remote request carries no data, whatever its DLC says.
  frame->data_bytes = remote ? 0 : dataBytes(dlc);
  // Only the type and RTR bits of flag are kept; any other bits are dropped.
  frame->flags = (extended ? canMSG_EXT : canMSG_STD) | (remote ? canMSG_RTR : 0);
  return canOK;
}

}  // namespace canlib_common
