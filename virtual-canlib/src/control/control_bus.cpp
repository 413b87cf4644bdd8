// The control interface's access to the bus itself: frame injection, queue lengths, channel
// count, resets and the crash-test hooks. Faults and the call log have their own files.
#include "bus/bus_storage.h"
#include "bus/simulated_bus.h"
#include "canlib.h"

using namespace vcan;

extern "C" {

int vcanInjectFrame(int handle, const VcanFrame* frame) {
  if (frame == nullptr) return canERR_PARAM;
  BusLock bus;
  HandleSlot* slot = findHandle(*bus, handle);
  if (slot == nullptr) return canERR_INVHANDLE;
  // The frame goes directly into this one handle's receive queue, with the current bus time, and
  // reaches no other handle.
  receive(*slot, *frame, busTimeMs(bus->shared));
  return canOK;
}

int vcanReceiveQueueLength(int handle) {
  BusLock bus;
  const HandleSlot* slot = findHandle(*bus, handle);
  // One return value carries both outcomes: the queue length, or canERR_INVHANDLE.
  return slot == nullptr ? canERR_INVHANDLE : static_cast<int>(slot->receive.count());
}

int vcanTransmitQueueLength(int handle) {
  BusLock bus;
  const HandleSlot* slot = findHandle(*bus, handle);
  return slot == nullptr ? canERR_INVHANDLE : static_cast<int>(slot->transmit.count());
}

void vcanReset(void) {
  BusLock bus;
  resetProcess(*bus);
}

void vcanResetBus(void) {
  BusLock bus;
  resetWholeBus(*bus);
}

int vcanSetChannelCount(int count) {
  if (count < 1 || count > VCAN_MAX_CHANNELS) return canERR_PARAM;
  BusLock bus;
  bus->local.channel_count = count;
  // The flag keeps canInitializeLibrary from replacing this count with the one from the
  // environment.
  bus->local.channel_count_overridden = 1;
  return canOK;
}

void vcanSetAutoAcknowledge(int on) {
  BusLock bus;
  bus->local.auto_acknowledge = on ? 1 : 0;
}

// Takes the lock without a BusLock, so it stays held after return until vcanUnlockBus, and every
// other call on the bus waits meanwhile.
int vcanLockBus(void) {
  Bus bus = theBus();
  lockBus(bus);
  return canOK;
}

int vcanUnlockBus(void) {
  Bus bus = theBus();
  unlockBus(bus);
  return canOK;
}

int vcanCrashDuringNextDelivery(int point) {
  // Only points from VCAN_CRASH_NONE to VCAN_CRASH_AFTER_FIRST_RECEIVER are accepted; the point is
  // stored for this process only.
  if (point < VCAN_CRASH_NONE || point > VCAN_CRASH_AFTER_FIRST_RECEIVER) return canERR_PARAM;
  BusLock bus;
  bus->local.crash_point = point;
  return canOK;
}

}  // extern "C"
