/*
 * Keeps each process's armed faults in an ordered table. vcanFailCall maps a call name to its
 * VcanCall and appends an entry with a status, a count and a handle filter. takeArmedFault lets
 * the first matching entry supply a call's result, and removes the entry when its count runs out.
 * vcanClearFaults empties the table. The count is written with publish because slotSeenUnlocked
 * reads it without the lock.
 */
#include "control/fault_table.h"

#include <string.h>

#include "bus/bus_storage.h"
#include "canlib.h"

namespace vcan {

namespace {

// The calls a fault can be armed for; canInitializeLibrary has no result to fake.
struct NamedCall {
  const char* name;
  VcanCall call;
};
constexpr NamedCall kFaultableCalls[] = {
    {"canOpenChannel", VCAN_CALL_OPEN_CHANNEL},
    {"canSetBusParams", VCAN_CALL_SET_BUS_PARAMS},
    {"canBusOn", VCAN_CALL_BUS_ON},
    {"canWrite", VCAN_CALL_WRITE},
    {"canWriteSync", VCAN_CALL_WRITE_SYNC},
    {"canRead", VCAN_CALL_READ},
    {"canClose", VCAN_CALL_CLOSE},
    {"canGetErrorText", VCAN_CALL_GET_ERROR_TEXT},
};

// Exact, case-sensitive name match; canInitializeLibrary is not listed, so arming it fails with
// canERR_PARAM.
bool faultableCall(const char* name, VcanCall* call) {
  for (const NamedCall& candidate : kFaultableCalls) {
    if (strcmp(candidate.name, name) == 0) {
      *call = candidate.call;
      return true;
    }
  }
  return false;
}

}  // namespace

bool takeArmedFault(ProcessState& process, VcanCall call, int32_t handle, int32_t* status) {
  for (int i = 0; i < process.fault_count; ++i) {
    Fault& fault = process.faults[i];
    // VCAN_ANY_HANDLE matches every handle; the first match in arming order wins.
    if (fault.call != call || (fault.handle != VCAN_ANY_HANDLE && fault.handle != handle)) {
      continue;
    }
    *status = fault.status;
    // Example: a fault armed with count 2 fires twice, then is removed.
    if (--fault.remaining == 0) {
      // Keep the arming order of the rest.
      memmove(&process.faults[i], &process.faults[i + 1],
              sizeof(Fault) * (process.fault_count - i - 1));
      publish(process.fault_count, process.fault_count - 1);
    }
    return true;
  }
  return false;
}

}  // namespace vcan

using namespace vcan;

extern "C" {

int vcanFailCall(const char* call, int status, int count, int handle) {
  VcanCall which;
  if (call == nullptr || !faultableCall(call, &which) || count < 1) return canERR_PARAM;
  BusLock bus;
  ProcessState& process = bus->local;
  if (process.fault_count == kMaxFaults) return canERR_PARAM;
  process.faults[process.fault_count] = Fault{which, status, count, handle};
  publish(process.fault_count, process.fault_count + 1);
  return canOK;
}

void vcanClearFaults(void) {
  BusLock bus;
  publish(bus->local.fault_count, 0);
}

}  // extern "C"
