// canGetErrorText: CANlib's English text for a status code.
#include "canlib.h"
#include "canlib_common/error_text.h"

extern "C" {

canStatus CANLIBAPI canGetErrorText(canStatus err, char* buf, unsigned int bufsiz) {
  return canlib_common::errorText(err, buf, bufsiz);
}

}  // extern "C"
