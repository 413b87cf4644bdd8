// The interface itself, through libsocketcan.
#include "link_control.h"

#include <libsocketcan.h>
#include <linux/capability.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace socketcan {

namespace {

constexpr const char* kWho = "velmora SocketCAN CANlib";

// Whether this process holds CAP_NET_ADMIN, which every change of a CAN interface needs. Asked
// before trying, so that the message can say what is missing rather than what failed.
bool mayAdministerInterfaces() {
  __user_cap_header_struct header;
  memset(&header, 0, sizeof header);
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
  memset(data, 0, sizeof data);
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

// Whether the interface is a CAN controller with bit timing and a state. Software interfaces
// (vcan, vxcan) have no device behind them; asking libsocketcan about them only makes it complain
// on stderr.
bool hasController(const char* name) {
  char path[64];
  snprintf(path, sizeof path, "/sys/class/net/%s/device", name);
  return access(path, F_OK) == 0;
}

bool interfaceIsUp(const char* name, int socket_fd) {
  ifreq request;
  memset(&request, 0, sizeof request);
  strncpy(request.ifr_name, name, IF_NAMESIZE - 1);
  return ioctl(socket_fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0;
}

}  // namespace

canStatus setInterfaceBitRate(const char* name, int32_t bit_rate) {
  can_bittiming timing;
  memset(&timing, 0, sizeof timing);
  // No bit timing to read: a software interface such as vcan, which runs at any rate.
  if (!hasController(name) || can_get_bittiming(name, &timing) != 0) return canOK;
  if (timing.bitrate == static_cast<__u32>(bit_rate)) return canOK;

  if (!mayAdministerInterfaces()) {
    fprintf(stderr,
            "%s: %s runs at %u bit/s, not %d; changing it needs CAP_NET_ADMIN. Set it once with "
            "'sudo ip link set %s down && sudo ip link set %s type can bitrate %d && sudo ip "
            "link set %s up', or give the program CAP_NET_ADMIN.\n",
            kWho, name, timing.bitrate, bit_rate, name, name, bit_rate, name);
    return canERR_NO_ACCESS;
  }
  int state = CAN_STATE_STOPPED;
  const bool was_up = can_get_state(name, &state) == 0 && state != CAN_STATE_STOPPED;
  if (was_up && can_do_stop(name) != 0) {
    fprintf(stderr, "%s: cannot take %s down to change its bit rate; see 'ip -d link show %s'.\n",
            kWho, name, name);
    return canERR_HARDWARE;
  }
  const bool rate_set = can_set_bitrate(name, static_cast<__u32>(bit_rate)) == 0;
  if (!rate_set) {
    fprintf(stderr,
            "%s: the controller of %s cannot run at %d bit/s; 'ip -d link show %s' shows its "
            "clock and bit-timing limits.\n",
            kWho, name, bit_rate, name);
  }
  // Back up as it was, at the old rate if the new one was refused: others may be using it.
  if (was_up && can_do_start(name) != 0) {
    fprintf(stderr, "%s: cannot bring %s back up; see 'ip -d link show %s'.\n", kWho, name, name);
    return canERR_HARDWARE;
  }
  return rate_set ? canOK : canERR_PARAM;
}

canStatus bringInterfaceOnBus(const char* name, int socket_fd) {
  const bool may_administer = mayAdministerInterfaces();
  if (!interfaceIsUp(name, socket_fd)) {
    if (!may_administer) {
      fprintf(stderr,
              "%s: %s is down and bringing it up needs CAP_NET_ADMIN. Run 'sudo ip link set %s "
              "up' (a real controller needs a bit rate first: 'sudo ip link set %s type can "
              "bitrate 500000'), or give the program CAP_NET_ADMIN.\n",
              kWho, name, name, name);
      return canERR_NO_ACCESS;
    }
    if (can_do_start(name) != 0 || !interfaceIsUp(name, socket_fd)) {
      fprintf(stderr,
              "%s: cannot bring %s up; a real controller needs a bit rate first: 'ip link set "
              "%s type can bitrate 500000'.\n",
              kWho, name, name);
      return canERR_HARDWARE;
    }
  }
  int state = CAN_STATE_ERROR_ACTIVE;
  // A software interface (vcan) has no controller state to read: it is never bus-off.
  if (!hasController(name) || can_get_state(name, &state) != 0 || state != CAN_STATE_BUS_OFF) {
    return canOK;
  }
  if (may_administer && can_do_restart(name) == 0) return canOK;
  fprintf(stderr,
          "%s: the controller of %s is bus-off. Check the wiring, termination and that every "
          "node runs the same bit rate, then restart it with 'sudo ip link set %s type can "
          "restart' (or let the kernel do it: 'restart-ms 100').\n",
          kWho, name, name);
  return canERR_HARDWARE;
}

}  // namespace socketcan
