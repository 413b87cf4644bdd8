// Which network interface a CANlib channel number stands for.
#include "interface_list.h"

#include <linux/if_arp.h>
#include <string.h>
#include <sys/ioctl.h>

namespace socketcan {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Asks the kernel for the interface's hardware address through the given socket, and a CAN
// interface reports the family ARPHRD_CAN. Any ioctl failure, such as an unknown name, counts as
// not CAN. The name is copied into a zeroed request, at most IF_NAMESIZE - 1 bytes, so it stays
// terminated.
bool isCanInterface(int socket_fd, const char* name) {
  ifreq request;
  memset(&request, 0, sizeof request);
  strncpy(request.ifr_name, name, IF_NAMESIZE - 1);
  return ioctl(socket_fd, SIOCGIFHWADDR, &request) == 0 &&
         request.ifr_hwaddr.sa_family == ARPHRD_CAN;
}

// The channel-th CAN interface in index order. if_nameindex allocates, but only here, when a
// channel is opened.
unsigned int nthCanInterface(int channel, int socket_fd, char name[IF_NAMESIZE]) {
  struct if_nameindex* all = if_nameindex();
  if (all == nullptr) return 0;
  // Walk the indices upwards, each time taking the smallest CAN interface above the last one.
  unsigned int previous = 0;
  unsigned int found = 0;
  // Runs channel + 1 rounds, and round k finds the k-th CAN interface counting from 0. Example:
  // CAN indices 3, 5 and 9 with channel 1: round 0 takes 3, and round 1 takes the smallest index
  // above 3, which is 5. Each round scans every entry, so the list need not be sorted.
  for (int seen = 0; seen <= channel; ++seen) {
    found = 0;
    for (const struct if_nameindex* entry = all; entry->if_index != 0; ++entry) {
      // Skips indices already passed and any index not below the best candidate so far. The ioctl
      // then runs only for candidates, and found ends as the smallest CAN index above previous.
      if (entry->if_index <= previous || (found != 0 && entry->if_index >= found)) continue;
      if (!isCanInterface(socket_fd, entry->if_name)) continue;
      found = entry->if_index;
      strncpy(name, entry->if_name, IF_NAMESIZE - 1);
      name[IF_NAMESIZE - 1] = '\0';
    }
    // No CAN interface is left, so 0 is returned as "no such channel".
    if (found == 0) break;
    previous = found;
  }
  if_freenameindex(all);
  return found;
}

}  // namespace

bool parseInterfaceList(const char* text, InterfaceList* list) {
  memset(list, 0, sizeof *list);
  list->listed = true;
  const char* cursor = text;
  for (;;) {
    while (isBlank(*cursor)) ++cursor;
    const char* start = cursor;
    while (*cursor != '\0' && *cursor != ',') ++cursor;
    const char* end = cursor;
    while (end > start && isBlank(end[-1])) --end;
    const size_t length = static_cast<size_t>(end - start);
    // Fails on an empty name, which comes from a leading, trailing or doubled comma or from blanks
    // only. It also fails on a name of IF_NAMESIZE bytes or more, which leaves no room for the
    // terminator, and on one name past kMaxListedInterfaces. Resetting count leaves the list
    // empty.
    if (length == 0 || length >= IF_NAMESIZE || list->count == kMaxListedInterfaces) {
      list->count = 0;
      return false;
    }
    // The memset above zeroed every slot, so each stored name is zero-padded to IF_NAMESIZE.
    memcpy(list->names[list->count], start, length);
    list->names[list->count][length] = '\0';
    ++list->count;
    if (*cursor == '\0') return true;
    ++cursor;  // the comma
  }
}

unsigned int interfaceForChannel(const InterfaceList& list, int channel, int socket_fd,
                                 char name[IF_NAMESIZE]) {
  if (channel < 0) return 0;
  if (!list.listed) return nthCanInterface(channel, socket_fd, name);
  // A listed name is checked only when its channel is opened. A name that does not exist or is not
  // CAN gives 0.
  if (channel >= list.count || !isCanInterface(socket_fd, list.names[channel])) return 0;
  memcpy(name, list.names[channel], IF_NAMESIZE);
  // Returns 0 if the interface has gone since the check above.
  return if_nametoindex(name);
}

}  // namespace socketcan
