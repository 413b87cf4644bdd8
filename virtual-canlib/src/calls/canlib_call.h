// The one path of every CANlib entry point: take the bus lock, refuse a damaged bus, fire an armed
// fault, do the call's own work, log the call. An entry point states only its work and what its
// log record holds.
#ifndef VELMORA_VIRTUAL_CANLIB_CANLIB_CALL_H
#define VELMORA_VIRTUAL_CANLIB_CANLIB_CALL_H

#include "bus/bus_storage.h"
#include "canlib.h"
#include "control/call_log.h"
#include "control/fault_table.h"

namespace vcan {

// For calls whose log record holds only the handle and the result.
inline void noArguments(VcanCallRecord&) {}

// Runs `work(BusLock&)`, which returns the call's status, unless an armed fault answers instead
// or the bus is damaged (canERR_DRIVER, also when the work itself met a damaged slot). `handle` is
// what faults match and the log records as the handle; `log(VcanCallRecord&)` adds the rest of
// the record, after the work.
template <typename Work, typename Log>
int32_t runCall(VcanCall call, int32_t handle, Work work, Log log) {
  BusLock lock;
  Bus& bus = *lock;
  int32_t result;
  if (!faultFires(bus, call, handle, &result)) {
    result = bus.local.bus_damaged ? canERR_DRIVER : work(lock);
    if (bus.local.bus_damaged) result = canERR_DRIVER;
  }
  if (VcanCallRecord* record = newCallRecord(bus, call, handle)) {
    log(*record);
    record->result = result;
  }
  return result;
}

template <typename Work, typename Log>
canStatus runStatusCall(VcanCall call, int32_t handle, Work work, Log log) {
  return static_cast<canStatus>(runCall(call, handle, work, log));
}

}  // namespace vcan

#endif
