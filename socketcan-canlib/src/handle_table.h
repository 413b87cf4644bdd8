// The library's handles: a fixed table, one lock per handle, one for opening and closing.
#ifndef VELMORA_SOCKETCAN_HANDLE_TABLE_H
#define VELMORA_SOCKETCAN_HANDLE_TABLE_H

#include <net/if.h>
#include <pthread.h>
#include <stdint.h>

#include "canlib.h"
#include "interface_list.h"
#include "receive_queue.h"

namespace socketcan {

constexpr int kMaxHandles = 128;

// What one opening of a handle holds, from canOpenChannel until canClose has closed its sockets;
// canOpenChannel starts each opening from a fresh one.
struct Opening {
  int fd = 0;       // the CAN_RAW socket
  int wake_fd = 0;  // an eventfd that wakes canWriteSync out of poll
  int channel = 0;
  int open_flags = 0;
  char interface_name[IF_NAMESIZE] = {};
  bool on_bus = false;          // canBusOn succeeded
  bool bus_off = false;         // the controller reported bus-off and no restart since
  uint32_t pending_echoes = 0;  // frames written whose echo has not come back yet
  int sync_waiters = 0;         // canWriteSync calls polling with the lock released
  bool wake_signalled = false;  // wake_fd is readable
  uint32_t drops_seen = 0;      // the socket's drop count at the last frame
  bool software_overrun = false;
  bool hardware_overrun = false;
  ReceiveQueue queued;
};

// All zeros when free, so that the table takes no room in the library's file (.bss, not .data).
struct HandleSlot {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // every field below
  pthread_cond_t idle = PTHREAD_COND_INITIALIZER;    // canClose waits here for canWriteSync
  bool in_use = false;
  bool sockets_open = false;  // fd and wake_fd; the slot is free once canClose has closed them
  Opening opening;            // meaningful while sockets_open
};

struct Library {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  // opening, closing, and the fields below
  bool initialized = false;
  InterfaceList interfaces = {};
  uint64_t epoch_us = 0;  // time stamps count from here; written once, read atomically
  HandleSlot handles[kMaxHandles];
};

Library& library();

// Holds the lock of handle `hnd` while it is open; slot() is null for an unknown handle.
class LockedHandle {
 public:
  explicit LockedHandle(CanHandle hnd);
  ~LockedHandle();
  LockedHandle(const LockedHandle&) = delete;
  LockedHandle& operator=(const LockedHandle&) = delete;

  HandleSlot* slot() const { return open_ ? slot_ : nullptr; }

 private:
  HandleSlot* slot_ = nullptr;
  bool open_ = false;
};

// Wakes the canWriteSync calls polling on this handle. Called with the handle's lock held.
void wakeSyncWaiters(HandleSlot& slot);

// Milliseconds from the library's epoch to a kernel time stamp.
unsigned long canlibTimeMs(uint64_t time_us);

}  // namespace socketcan

#endif
