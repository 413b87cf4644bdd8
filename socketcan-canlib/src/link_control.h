// The interface itself: its bit rate, whether it is up, its controller's state. Through
// libsocketcan (netlink); changing any of it needs CAP_NET_ADMIN.
#ifndef VELMORA_SOCKETCAN_LINK_CONTROL_H
#define VELMORA_SOCKETCAN_LINK_CONTROL_H

#include <stdint.h>

#include "canlib.h"

namespace socketcan {

// canOK when the interface runs at bit_rate afterwards, or has no bit timing at all (vcan).
// Otherwise it sets the rate (down, rate, back up if it was up) where the process may;
// canERR_NO_ACCESS where it may not, canERR_PARAM where the controller refuses the rate. A
// failure says on stderr what to do.
canStatus setInterfaceBitRate(const char* name, int32_t bit_rate);

// canOK when the interface is up and its controller not bus-off, after bringing it up or
// restarting it where the process may. canERR_NO_ACCESS or canERR_HARDWARE otherwise, with a
// line on stderr saying what to do.
canStatus bringInterfaceOnBus(const char* name, int socket_fd);

}  // namespace socketcan

#endif
