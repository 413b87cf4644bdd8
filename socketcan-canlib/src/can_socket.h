// A handle's CAN_RAW socket: opening it and taking one frame off it.
#ifndef VELMORA_SOCKETCAN_CAN_SOCKET_H
#define VELMORA_SOCKETCAN_CAN_SOCKET_H

#include <linux/can.h>
#include <stdint.h>

namespace socketcan {

// A non-blocking CAN_RAW socket bound to the interface, receiving every frame, its own echoes,
// every error class and, with each frame, the socket's drop count and the kernel's time stamp.
// -1 with errno set when it cannot be made.
int openCanSocket(unsigned int ifindex);

struct SocketFrame {
  can_frame frame;
  bool own_echo;        // this socket sent it: its transmission is done
  uint32_t drop_count;  // frames the socket has dropped for a full queue, ever
  uint64_t time_us;     // when the kernel received it, wall clock
};

// What taking a frame off a socket gave: a frame, none waiting, or a failure.
enum class Taken { kFrame, kEmpty, kFailed };

// One recvmsg, never waiting. kFailed leaves errno set.
Taken takeFrame(int fd, SocketFrame* out);

}  // namespace socketcan

#endif
