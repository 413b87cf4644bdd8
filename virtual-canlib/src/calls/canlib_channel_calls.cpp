// The CANlib calls that set up and tear down a handle: canInitializeLibrary, canOpenChannel,
// canSetBusParams, canBusOn, canClose.
#include "bus/bus_recovery.h"
#include "bus/simulated_bus.h"
#include "calls/canlib_call.h"
#include "canlib_common/bus_params.h"
#include "canlib_common/exclusive_open.h"
#include "canlib_common/open_flags.h"

using namespace vcan;

namespace {

int32_t initializeLibrary(BusLock& bus) {
  bus->local.initialized = 1;
  if (!bus->local.channel_count_overridden) {
    bus->local.channel_count = channelCountFromEnvironment();
  }
  return 0;
}

int openChannel(Bus& bus, int channel, int flags) {
  if (!bus.local.initialized) return canERR_NOTINITIALIZED;
  // The named bus is unusable (stderr said why at the first call).
  if (bus.local.bus_refused) return canERR_DRIVER;
  if (!canlib_common::onlyKnownOpenFlags(flags)) return canERR_PARAM;
  if (channel < 0 || channel >= bus.local.channel_count) return canERR_NOTFOUND;
  // Handles of processes that are gone neither hold a channel nor take up a slot.
  reclaimDeadOwners(bus);
  // Exclusivity holds across processes: every slot on the bus counts.
  for (const HandleSlot& slot : bus.shared.handles) {
    if (slot.in_use && slot.channel == channel &&
        canlib_common::exclusiveOpenConflicts(slot.open_flags, flags)) {
      return canERR_NOCHANNELS;
    }
  }
  return openHandle(bus, channel, flags);
}

canStatus setBusParams(Bus& bus, CanHandle hnd, long freq, unsigned int noSamp) {
  const HandleSlot* slot = findHandle(bus, hnd);
  if (slot == nullptr) return canERR_INVHANDLE;
  int32_t bit_rate;
  const canStatus checked = canlib_common::checkBusParams(freq, noSamp, &bit_rate);
  if (checked != canOK) return checked;
  setBitRate(bus, slotIndex(bus, slot), bit_rate);
  return canOK;
}

canStatus busOn(Bus& bus, CanHandle hnd) {
  const HandleSlot* slot = findHandle(bus, hnd);
  if (slot == nullptr) return canERR_INVHANDLE;
  putOnBus(bus, slotIndex(bus, slot));
  return canOK;
}

canStatus closeChannel(Bus& bus, CanHandle hnd) {
  if (findHandle(bus, hnd) == nullptr) {
    // A handle closed under this process (vcanResetBus elsewhere) gives its number back too.
    if (hnd >= 0 && hnd < VCAN_MAX_HANDLES) bus.local.handles[hnd].forget();
    return canERR_INVHANDLE;
  }
  closeHandle(bus, hnd);
  return canOK;
}

}  // namespace

extern "C" {

void CANLIBAPI canInitializeLibrary(void) {
  runCall(VCAN_CALL_INITIALIZE_LIBRARY, 0, initializeLibrary, noArguments);
}

CanHandle CANLIBAPI canOpenChannel(int channel, int flags) {
  return runCall(
      VCAN_CALL_OPEN_CHANNEL, channel,
      [&](BusLock& bus) { return openChannel(*bus, channel, flags); },
      [&](VcanCallRecord& record) { record.args[0] = flags; });
}

// The segments, jump width and sync mode only shape the bit timing on real hardware; the
// simulation has no timing below the bit rate, so they are taken as given.
canStatus CANLIBAPI canSetBusParams(const CanHandle hnd, long freq, unsigned int tseg1,
                                    unsigned int tseg2, unsigned int sjw, unsigned int noSamp,
                                    unsigned int syncmode) {
  return runStatusCall(
      VCAN_CALL_SET_BUS_PARAMS, hnd,
      [&](BusLock& bus) { return setBusParams(*bus, hnd, freq, noSamp); },
      [&](VcanCallRecord& record) {
        const int64_t args[6] = {freq, tseg1, tseg2, sjw, noSamp, syncmode};
        for (int i = 0; i < 6; ++i) record.args[i] = args[i];
      });
}

canStatus CANLIBAPI canBusOn(const CanHandle hnd) {
  return runStatusCall(
      VCAN_CALL_BUS_ON, hnd, [&](BusLock& bus) { return busOn(*bus, hnd); }, noArguments);
}

canStatus CANLIBAPI canClose(const CanHandle hnd) {
  return runStatusCall(
      VCAN_CALL_CLOSE, hnd, [&](BusLock& bus) { return closeChannel(*bus, hnd); }, noArguments);
}

}  // extern "C"
