// A stand-in for Kvaser's libcanlib.so.1 as the system would provide it, for the tests that show
// an installed libVelmoraJava takes the CANlib the loader finds rather than ours. It answers like
// a driver with no interface connected, and its error text says who answered, so a test tells it
// from the virtual CANlib by what the Java program prints.
#include <cstdio>

#include "canlib.h"

extern "C" {

CANLIB_EXPORT void canInitializeLibrary(void) {}

CANLIB_EXPORT CanHandle canOpenChannel(int, int) {
  return canERR_NOTFOUND;
}

CANLIB_EXPORT canStatus canSetBusParams(const CanHandle, long, unsigned int, unsigned int,
                                        unsigned int, unsigned int, unsigned int) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus canBusOn(const CanHandle) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus canWrite(const CanHandle, long, void*, unsigned int, unsigned int) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus canWriteSync(const CanHandle, unsigned long) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus canRead(const CanHandle, long*, void*, unsigned int*, unsigned int*,
                                unsigned long*) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus canClose(const CanHandle) {
  return canERR_INVHANDLE;
}

CANLIB_EXPORT canStatus canGetErrorText(canStatus status, char* text, unsigned int size) {
  if (text == nullptr || size == 0) return canERR_PARAM;
  std::snprintf(text, size, "the system's stand-in libcanlib.so.1 answered, status %d",
                static_cast<int>(status));
  return canOK;
}

}  // extern "C"
