// A handle's CAN_RAW socket.
#include "can_socket.h"

#include <errno.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "clock_us.h"

namespace socketcan {

namespace {

// Returns true only when setsockopt returns 0; on failure errno is left as setsockopt set it,
// which openCanSocket then keeps for its caller.
bool setOption(int fd, int level, int name, int value) {
  return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

}  // namespace

int openCanSocket(unsigned int ifindex) {
  const int fd = socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) return -1;
  // CAN_ERR_MASK as the error filter asks the kernel for every error class, so controller reports
  // reach takeFrame as frames.
  const can_err_mask_t all_errors = CAN_ERR_MASK;
  sockaddr_can address;
  memset(&address, 0, sizeof address);
  address.can_family = AF_CAN;
  address.can_ifindex = static_cast<int>(ifindex);
  // The steps short-circuit: the first failing option or the bind skips the rest, and every
  // failure goes through the same cleanup.
  if (!setOption(fd, SOL_CAN_RAW, CAN_RAW_RECV_OWN_MSGS, 1) ||
      setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &all_errors, sizeof all_errors) != 0 ||
      !setOption(fd, SOL_SOCKET, SO_RXQ_OVFL, 1) || !setOption(fd, SOL_SOCKET, SO_TIMESTAMP, 1) ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // errno is saved around close because close may change it, and the caller maps ENODEV or ENXIO
    // to a different status than other errors.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

Taken takeFrame(int fd, SocketFrame* out) {
  iovec data = {&out->frame, sizeof out->frame};
  // The buffer has room for one timeval and one 32-bit drop count. The alignas lets the CMSG
  // macros read headers at its start.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval)) + CMSG_SPACE(sizeof(uint32_t))];
  msghdr message;
  memset(&message, 0, sizeof message);
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t received = recvmsg(fd, &message, MSG_DONTWAIT);
  if (received < 0) {
    // EINTR counts as an empty socket, so an interrupted call never reports a failure.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Taken::kEmpty
                                                                     : Taken::kFailed;
  }
  // A CAN FD frame cannot reach a socket that did not ask for them; anything short is not a frame.
  if (static_cast<size_t>(received) != sizeof out->frame) {
    errno = EPROTO;
    return Taken::kFailed;
  }
  // With CAN_RAW_RECV_OWN_MSGS on, the kernel marks the frames this socket sent with MSG_CONFIRM.
  out->own_echo = (message.msg_flags & MSG_CONFIRM) != 0;
  // These are reset on every call, because each is only filled when its control message is
  // present.
  out->drop_count = 0;
  out->time_us = 0;
  bool stamped = false;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET) continue;
    if (header->cmsg_type == SO_RXQ_OVFL) {
      // memcpy is used instead of a cast because CMSG_DATA need not be aligned for a uint32_t.
      memcpy(&out->drop_count, CMSG_DATA(header), sizeof out->drop_count);
    } else if (header->cmsg_type == SO_TIMESTAMP) {
      timeval stamp;
      memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
      out->time_us = microseconds(stamp);
      stamped = true;
    }
  }
  // Without a kernel stamp the current wall clock is used, which is the same clock SO_TIMESTAMP
  // stamps with.
  if (!stamped) out->time_us = clockNowUs(CLOCK_REALTIME);
  return Taken::kFrame;
}

}  // namespace socketcan
