// Where the bus lives: in shared memory that every process naming the same bus maps
// (bus_segment.cpp, bus_segment_windows.cpp); when the named bus cannot be used, in this process
// alone. The process's own state is always here.
#include "bus/bus_storage.h"

#include <stdlib.h>
#include <string.h>

#include "bus/bus_recovery.h"
#include "bus/bus_soundness.h"
#include "transport/bus_segment.h"
#include "transport/platform.h"

namespace vcan {

namespace {

ProcessState process;
BusState privateBus;  // untouched (and so taking no memory) while the shared one is in use
BusState* bus = nullptr;
int ready = 0;  // set (release) once `bus` is attached

void takeNewIdentity() {
  process.pid = platformProcessId();
  // Differs from any earlier process that had the same pid.
  process.token = (static_cast<uint64_t>(static_cast<uint32_t>(process.pid)) << 32) ^
                  platformMonotonicNs() ^ reinterpret_cast<uintptr_t>(&process);
}

// A child made by fork() shares the bus but is another process: none of the parent's handles
// are its own.
void forgetHandlesInChild() {
  busLockForkedChild();
  takeNewIdentity();
  memset(process.handles, 0, sizeof process.handles);
  process.crash_point = VCAN_CRASH_NONE;
}

void initializeBus() {
  takeNewIdentity();
  process.channel_count = channelCountFromEnvironment();
  bus = attachBusSegment();
  if (bus == nullptr) process.bus_refused = 1;  // attachBusSegment said why on stderr
  platformOnForkChild(forgetHandlesInChild);
  if (bus == nullptr) {
    initializeBusState(privateBus);
    bus = &privateBus;
  }
  __atomic_store_n(&ready, 1, __ATOMIC_RELEASE);
}

}  // namespace

int32_t channelCountFromEnvironment() {
  const char* text = getenv(VCAN_CHANNELS_ENV);
  if (text == nullptr || *text == '\0') return VCAN_DEFAULT_CHANNELS;
  char* end = nullptr;
  const long count = strtol(text, &end, 10);
  if (*end != '\0' || count < 1 || count > VCAN_MAX_CHANNELS) return VCAN_DEFAULT_CHANNELS;
  return static_cast<int32_t>(count);
}

void initializeBusState(BusState& state) {
  state.epoch_ms = platformMonotonicMs();
  state.delivery.sender = -1;
}

Bus theBus() {
  if (!__atomic_load_n(&ready, __ATOMIC_ACQUIRE)) platformInitializeOnce(initializeBus);
  return Bus{*bus, process};
}

bool joinedBusSound(BusState& state) {
  Bus joined{state, process};
  lockBus(joined);
  const bool sound = busStateSound(state);
  unlockBus(joined);
  return sound;
}

void lockBus(Bus& bus) {
  if (busLockAcquire(&bus.shared.lock)) recoverBus(bus);
  bus.local.bus_damaged = !onBusListSound(bus.shared);
}

void unlockBus(Bus& bus) {
  busLockRelease(&bus.shared.lock);
}

void BusLock::wait(BusEvent* event, uint32_t milliseconds) {
  if (busEventWait(event, &bus_.shared.lock, milliseconds)) recoverBus(bus_);
  if (!onBusListSound(bus_.shared)) bus_.local.bus_damaged = 1;
}

}  // namespace vcan
