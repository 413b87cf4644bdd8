// canWrite's arguments: what we refuse, and the frame a call asks for.
#ifndef VELMORA_CANLIB_COMMON_WRITE_ARGUMENTS_H
#define VELMORA_CANLIB_COMMON_WRITE_ARGUMENTS_H

#include <stdint.h>

#include "canlib.h"

namespace canlib_common {

// A frame canWrite was asked to send, checked. Its data stays in the caller's buffer.
struct FrameToWrite {
  uint32_t id;
  bool extended;
  bool remote;
  unsigned int dlc;         // as given; above 8 only on an ACCEPT_LARGE_DLC handle
  unsigned int data_bytes;  // how many bytes of the caller's buffer it carries
  unsigned int flags;       // canMSG_STD or canMSG_EXT, plus canMSG_RTR, as a receiver sees them
};

// canOK with *frame filled in, or canERR_PARAM for an id out of its range, both STD and EXT, a
// DLC above 8 (15 with canOPEN_ACCEPT_LARGE_DLC among open_flags), or no data for a data frame
// that has some. No type flag means a standard id.
canStatus checkWriteArguments(long id, const void* msg, unsigned int dlc, unsigned int flag,
                              int open_flags, FrameToWrite* frame);

}  // namespace canlib_common

#endif
