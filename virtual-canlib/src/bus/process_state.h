// What belongs to one process using the bus: its handle numbers, its view of the channels, its
// armed faults and its call log. Tests in one process steer and watch their own calls, whatever
// other processes on the bus do. Guarded by the bus lock, like the shared state; the few fields
// read without it are named in unlocked_fields.h.
#ifndef VELMORA_VIRTUAL_CANLIB_PROCESS_STATE_H
#define VELMORA_VIRTUAL_CANLIB_PROCESS_STATE_H

#include <stdint.h>

#include "bus/unlocked_fields.h"
#include "virtual_canlib_control.h"

namespace vcan {

constexpr int kMaxFaults = 32;

// A handle number of this process: which slot of the bus it is, and which opening of that slot
// (a slot closed by another process, e.g. by vcanResetBus, and opened again is not this handle).
struct LocalHandle {
  int32_t in_use;
  int32_t slot;
  uint32_t generation;

  // Read without the lock (unlocked_fields.h): in_use last, with release.
  void open(int32_t index, uint32_t opening) {
    publish(slot, index);
    publish(generation, opening);
    __atomic_store_n(&in_use, 1, __ATOMIC_RELEASE);
  }
  void forget() { publish(in_use, 0); }
};

// An armed fault: the next `remaining` calls of `call` (on `handle`, unless VCAN_ANY_HANDLE)
// return `status`.
struct Fault {
  int32_t call;  // VcanCall
  int32_t status;
  int32_t remaining;
  int32_t handle;
};

struct ProcessState {
  int32_t pid;
  uint64_t token;       // marks this process's slots; new after fork()
  int32_t bus_refused;  // the named bus could not be used: opens give canERR_DRIVER
  // The current call met an index or position out of bounds in the bus: it does no work and
  // returns canERR_DRIVER. Set afresh whenever the lock is taken.
  int32_t bus_damaged;

  int32_t initialized;  // canInitializeLibrary was called
  int32_t channel_count;
  int32_t channel_count_overridden;  // vcanSetChannelCount was called since the last reset

  LocalHandle handles[VCAN_MAX_HANDLES];

  int32_t crash_point;       // VcanCrashPoint armed by vcanCrashDuringNextDelivery
  int32_t auto_acknowledge;  // vcanSetAutoAcknowledge: this process's frames need no other node

  int32_t fault_count;
  Fault faults[kMaxFaults];  // armed faults, oldest first

  int32_t recording;
  int32_t call_count;
  VcanCallRecord calls[VCAN_CALL_LOG_CAPACITY];
};

}  // namespace vcan

#endif
