// The system-CANlib double: a test double of the CANlib that Kvaser's driver installs
// (libcanlib.so.1 where the loader looks, canlib32.dll in Windows' system folder), for the tests
// that show VelmoraJava takes the system's CANlib rather than ours (the Linux release tests, the
// Windows zip tests). It answers like a driver with no interface connected, and its error text
// (SYSTEM_CANLIB_DOUBLE_ANSWER, set by the build of each platform) says who answered, so a test
// tells it from the virtual CANlib by what the Java caller sees.
#include <cstdio>

#include "canlib.h"

extern "C" {

CANLIB_EXPORT void CANLIBAPI canInitializeLibrary(void) {}

CANLIB_EXPORT CanHandle CANLIBAPI canOpenChannel(int, int) {
  return canERR_NOTFOUND;
}

CANLIB_EXPORT canStatus CANLIBAPI canSetBusParams(const CanHandle, long, unsigned int, unsigned int,
                                                  unsigned int, unsigned int, unsigned int) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus CANLIBAPI canBusOn(const CanHandle) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus CANLIBAPI canWrite(const CanHandle, long, void*, unsigned int,
                                           unsigned int) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus CANLIBAPI canWriteSync(const CanHandle, unsigned long) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus CANLIBAPI canRead(const CanHandle, long*, void*, unsigned int*,
                                          unsigned int*, unsigned long*) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus CANLIBAPI canClose(const CanHandle) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus CANLIBAPI canGetErrorText(canStatus status, char* text, unsigned int size) {
  if (text == nullptr || size == 0) return canERR_PARAM;
  std::snprintf(text, size, SYSTEM_CANLIB_DOUBLE_ANSWER ", status %d", static_cast<int>(status));
  return canOK;
}

}  // extern "C"
