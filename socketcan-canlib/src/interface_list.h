// Which network interface a CANlib channel number stands for.
#ifndef VELMORA_SOCKETCAN_INTERFACE_LIST_H
#define VELMORA_SOCKETCAN_INTERFACE_LIST_H

#include <net/if.h>

namespace socketcan {

// Names the channels in order, e.g. "can0,vcan1"; unset, channel N is the N-th CAN interface.
constexpr const char* kInterfacesVariable = "VELMORA_SOCKETCAN_INTERFACES";
constexpr int kMaxListedInterfaces = 32;

struct InterfaceList {
  bool listed;  // the variable was set: only its names are channels
  int count;
  char names[kMaxListedInterfaces][IF_NAMESIZE];
};

// Reads a comma-separated list of interface names (blanks around a name are ignored). False, with
// an empty list, when a name is empty or longer than an interface name can be, or there are more
// than kMaxListedInterfaces.
bool parseInterfaceList(const char* text, InterfaceList* list);

// The interface index of channel `channel`, with its name in `name`, or 0 when there is no such
// CAN interface. Unlisted, the CAN interfaces (ARPHRD_CAN) count in interface-index order.
// `socket_fd` is any socket, for the interface queries.
unsigned int interfaceForChannel(const InterfaceList& list, int channel, int socket_fd,
                                 char name[IF_NAMESIZE]);

}  // namespace socketcan

#endif
