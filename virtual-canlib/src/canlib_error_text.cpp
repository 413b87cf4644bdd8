// canGetErrorText: CANlib's English text for a status code.
#include "bus_storage.h"
#include "call_log.h"
#include "canlib.h"
#include "canlib_common/error_text.h"
#include "fault_table.h"

using namespace vcan;

extern "C" {

canStatus CANLIBAPI canGetErrorText(canStatus err, char* buf, unsigned int bufsiz) {
  BusLock bus;
  int32_t result;
  // An armed fault matching this call and status replaces the text lookup, and buf is then left
  // untouched.
  if (!faultFires(*bus, VCAN_CALL_GET_ERROR_TEXT, err, &result)) {
    result = canlib_common::errorText(err, buf, bufsiz);
  }
  // The status code goes in the record's handle field; only whether buf was non-null is logged,
  // not what it holds.
  if (VcanCallRecord* record = newCallRecord(*bus, VCAN_CALL_GET_ERROR_TEXT, err)) {
    record->args[0] = bufsiz;
    record->args[1] = buf != nullptr;
    record->result = result;
  }
  return static_cast<canStatus>(result);
}

}  // extern "C"
