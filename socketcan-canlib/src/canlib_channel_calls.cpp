// The CANlib calls that set up and tear down a handle: canInitializeLibrary, canOpenChannel,
// canSetBusParams, canBusOn, canClose.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "can_socket.h"
#include "canlib.h"
#include "canlib_common/bus_params.h"
#include "canlib_common/exclusive_open.h"
#include "canlib_common/open_flags.h"
#include "clock_us.h"
#include "frame_intake.h"
#include "handle_table.h"
#include "interface_list.h"
#include "link_control.h"

using namespace socketcan;

namespace {

void readInterfaceList(Library& lib) {
  const char* listed = getenv(kInterfacesVariable);
  if (listed == nullptr) {
    lib.interfaces = InterfaceList{};
  } else if (!parseInterfaceList(listed, &lib.interfaces)) {
    fprintf(stderr,
            "velmora SocketCAN CANlib: %s='%s' is not a comma-separated list of interface "
            "names (e.g. can0,vcan1), so there are no channels; fix or unset it.\n",
            kInterfacesVariable, listed);
  }
}

// Within this process only: the kernel has no exclusive access to an interface.
bool exclusivityAllows(Library& lib, int channel, int flags) {
  // Then no handle's lock needs taking.
  if (canlib_common::overridesExclusive(flags)) return true;
  for (HandleSlot& other : lib.handles) {
    pthread_mutex_lock(&other.lock);
    const bool conflict = other.in_use && other.opening.channel == channel &&
                          canlib_common::exclusiveOpenConflicts(other.opening.open_flags, flags);
    pthread_mutex_unlock(&other.lock);
    if (conflict) return false;
  }
  return true;
}

// A free slot, locked, or nullptr. A slot is free once its close has finished (sockets closed).
HandleSlot* lockFreeSlot(Library& lib, int* index) {
  for (int i = 0; i < kMaxHandles; ++i) {
    HandleSlot& slot = lib.handles[i];
    pthread_mutex_lock(&slot.lock);
    if (!slot.in_use && !slot.sockets_open) {
      *index = i;
      return &slot;
    }
    pthread_mutex_unlock(&slot.lock);
  }
  return nullptr;
}

int openChannel(Library& lib, int channel, int flags) {
  if (!lib.initialized) return canERR_NOTINITIALIZED;
  if (!canlib_common::onlyKnownOpenFlags(flags)) return canERR_PARAM;
  // A socket for the interface queries; without AF_CAN in the kernel there are no channels.
  const int probe = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  if (probe < 0) return canERR_NOTFOUND;
  char name[IF_NAMESIZE] = {};
  const unsigned int ifindex = interfaceForChannel(lib.interfaces, channel, probe, name);
  close(probe);
  if (ifindex == 0) return canERR_NOTFOUND;
  if (!exclusivityAllows(lib, channel, flags)) return canERR_NOCHANNELS;

  int index = -1;
  HandleSlot* slot = lockFreeSlot(lib, &index);
  if (slot == nullptr) return canERR_NOHANDLES;
  int status = index;
  const int fd = openCanSocket(ifindex);
  const int wake_fd = fd < 0 ? -1 : eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0 || wake_fd < 0) {
    status = fd < 0 && (errno == ENODEV || errno == ENXIO) ? canERR_NOTFOUND : canERR_INTERNAL;
    if (fd >= 0) close(fd);
  } else {
    slot->in_use = true;
    slot->sockets_open = true;
    // Nothing of the slot's previous opening carries over.
    slot->opening = Opening{};
    Opening& opening = slot->opening;
    opening.fd = fd;
    opening.wake_fd = wake_fd;
    opening.channel = channel;
    opening.open_flags = flags;
    memcpy(opening.interface_name, name, sizeof name);
  }
  pthread_mutex_unlock(&slot->lock);
  return status;
}

canStatus closeChannel(HandleSlot& slot) {
  slot.in_use = false;
  // canWriteSync calls polling this handle's socket must be gone before it is closed.
  wakeSyncWaiters(slot);
  while (slot.opening.sync_waiters > 0) pthread_cond_wait(&slot.idle, &slot.lock);
  close(slot.opening.fd);
  close(slot.opening.wake_fd);
  slot.sockets_open = false;
  return canOK;
}

// Frames that came in before the handle went on the bus are not its to read.
void discardWaitingFrames(HandleSlot& slot) {
  slot.opening.queued.clear();
  QueuedFrame ignored;
  canStatus failure;
  while (takeFrameForReader(slot, &ignored, &failure) == Taken::kFrame) {
  }
  slot.opening.software_overrun = slot.opening.hardware_overrun = false;
}

}  // namespace

extern "C" {

void CANLIBAPI canInitializeLibrary(void) {
  Library& lib = library();
  pthread_mutex_lock(&lib.lock);
  if (!lib.initialized) {
    __atomic_store_n(&lib.epoch_us, clockNowUs(CLOCK_REALTIME), __ATOMIC_RELAXED);
    lib.initialized = true;
  }
  readInterfaceList(lib);
  pthread_mutex_unlock(&lib.lock);
}

CanHandle CANLIBAPI canOpenChannel(int channel, int flags) {
  Library& lib = library();
  pthread_mutex_lock(&lib.lock);
  const int result = openChannel(lib, channel, flags);
  pthread_mutex_unlock(&lib.lock);
  return result;
}

canStatus CANLIBAPI canSetBusParams(const CanHandle hnd, long freq, unsigned int, unsigned int,
                                    unsigned int, unsigned int noSamp, unsigned int) {
  // The segments, jump width and sync mode are the kernel's to compute from the bit rate.
  char name[IF_NAMESIZE];
  {
    LockedHandle handle(hnd);
    if (handle.slot() == nullptr) return canERR_INVHANDLE;
    memcpy(name, handle.slot()->opening.interface_name, sizeof name);
  }
  int32_t bit_rate;
  const canStatus checked = canlib_common::checkBusParams(freq, noSamp, &bit_rate);
  if (checked != canOK) return checked;
  // Netlink round trips: without the handle's lock, so reads and writes go on meanwhile.
  return setInterfaceBitRate(name, bit_rate);
}

canStatus CANLIBAPI canBusOn(const CanHandle hnd) {
  LockedHandle handle(hnd);
  HandleSlot* slot = handle.slot();
  if (slot == nullptr) return canERR_INVHANDLE;
  const canStatus status = bringInterfaceOnBus(slot->opening.interface_name, slot->opening.fd);
  if (status == canOK) {
    slot->opening.bus_off = false;
    if (!slot->opening.on_bus) discardWaitingFrames(*slot);
    slot->opening.on_bus = true;
  }
  return status;
}

canStatus CANLIBAPI canClose(const CanHandle hnd) {
  Library& lib = library();
  pthread_mutex_lock(&lib.lock);
  canStatus status = canERR_INVHANDLE;
  {
    LockedHandle handle(hnd);
    if (handle.slot() != nullptr) status = closeChannel(*handle.slot());
  }
  pthread_mutex_unlock(&lib.lock);
  return status;
}

}  // extern "C"
