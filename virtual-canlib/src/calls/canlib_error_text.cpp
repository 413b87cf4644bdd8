// canGetErrorText: CANlib's English text for a status code.
#include "calls/canlib_call.h"
#include "canlib_common/error_text.h"

using namespace vcan;

extern "C" {

canStatus CANLIBAPI canGetErrorText(canStatus err, char* buf, unsigned int bufsiz) {
  return runStatusCall(
      VCAN_CALL_GET_ERROR_TEXT, err,
      [&](BusLock&) { return canlib_common::errorText(err, buf, bufsiz); },
      [&](VcanCallRecord& record) {
        record.args[0] = bufsiz;
        record.args[1] = buf != nullptr;
      });
}

}  // extern "C"
