// canGetErrorText: CANlib's English text for a status code.
#include "canlib_common/error_text.h"

#include <stdio.h>

namespace canlib_common {

namespace {

struct StatusText {
  canStatus status;
  const char* text;
};

// The lookup is a linear scan in this order, and the first entry that matches wins.
constexpr StatusText kStatusTexts[] = {
    {canOK, "No error"},
    {canERR_PARAM, "Error in parameter"},
    {canERR_NOMSG, "No messages available"},
    {canERR_NOTFOUND, "Specified device not found"},
    {canERR_NOMEM, "Out of memory"},
    {canERR_NOCHANNELS, "No channels available"},
    {canERR_INTERRUPTED, "Interrupted by signal"},
    {canERR_TIMEOUT, "Timeout occurred"},
    {canERR_NOTINITIALIZED, "Library not initialized"},
    {canERR_NOHANDLES, "No more handles"},
    {canERR_INVHANDLE, "Handle is invalid"},
    {canERR_DRIVER, "CAN driver type not supported"},
    {canERR_TXBUFOFL, "Transmit buffer overflow"},
    {canERR_HARDWARE, "A hardware error was detected"},
    {canERR_NOT_SUPPORTED, "Operation not supported by hardware or firmware"},
    {canERR_INTERNAL, "Internal error in the driver"},
    {canERR_NO_ACCESS, "Access denied"},
    {canERR_NOT_IMPLEMENTED, "Not implemented"},
};

// nullptr means the code is not in the table, and errorText then decides by its sign.
const char* knownText(canStatus err) {
  for (const StatusText& entry : kStatusTexts) {
    if (entry.status == err) return entry.text;
  }
  return nullptr;
}

}  // namespace

canStatus errorText(canStatus err, char* buf, unsigned int bufsiz) {
  // The check returns before anything is written to buf.
  if (buf == nullptr || bufsiz == 0) return canERR_PARAM;
  // The code is kept as an int for %d and for the sign test.
  const int code = err;
  const char* text = knownText(err);
  // snprintf always terminates and cuts to bufsiz - 1 characters.
  if (text != nullptr) {
    snprintf(buf, bufsiz, "%s", text);
  } else if (code > 0) {
    snprintf(buf, bufsiz, "%s", "This is not an error code");
    return canERR_PARAM;
  } else {
    // A negative code outside the table, such as -99, gives "Unknown error (-99)" with canOK.
    snprintf(buf, bufsiz, "Unknown error (%d)", code);
  }
  return canOK;
}

}  // namespace canlib_common
