// Taking frames off a handle's socket: own echoes settle canWriteSync's count, controller reports
// change the handle's state, drops become an overrun; what is left is for the reader.
#ifndef VELMORA_SOCKETCAN_FRAME_INTAKE_H
#define VELMORA_SOCKETCAN_FRAME_INTAKE_H

#include "can_socket.h"
#include "handle_table.h"

namespace socketcan {

// Reads the socket until a frame for the reader turns up (kFrame, in *out) or it is empty. An
// empty socket costs one system call. kFailed leaves the status in *failure. Called with the
// handle's lock held.
Taken takeFrameForReader(HandleSlot& slot, QueuedFrame* out, canStatus* failure);

// The status for a socket call that failed with errno `error`.
canStatus statusForSocketError(int error);

}  // namespace socketcan

#endif
