// A stand-in for the canlib32.dll that Kvaser's driver installs into the system folder, for the
// tests of which canlib32.dll VelmoraJava.dll ends up using. It answers the nine CANlib calls like
// a driver with no interface connected, and its error text says who answered, so a test can tell
// it from the virtual CANlib by what the Java caller sees.
#include <cstdio>

#include "canlib.h"

extern "C" {

void CANLIBAPI canInitializeLibrary(void) {}

CanHandle CANLIBAPI canOpenChannel(int, int) {
  return canERR_NOTFOUND;
}

canStatus CANLIBAPI canSetBusParams(const CanHandle, long, unsigned int, unsigned int, unsigned int,
                                    unsigned int, unsigned int) {
  return canERR_INVHANDLE;
}

canStatus CANLIBAPI canBusOn(const CanHandle) {
  return canERR_INVHANDLE;
}

canStatus CANLIBAPI canWrite(const CanHandle, long, void*, unsigned int, unsigned int) {
  return canERR_INVHANDLE;
}

canStatus CANLIBAPI canWriteSync(const CanHandle, unsigned long) {
  return canERR_INVHANDLE;
}

canStatus CANLIBAPI canRead(const CanHandle, long*, void*, unsigned int*, unsigned int*,
                            unsigned long*) {
  return canERR_INVHANDLE;
}

canStatus CANLIBAPI canClose(const CanHandle) {
  return canERR_INVHANDLE;
}

canStatus CANLIBAPI canGetErrorText(canStatus err, char* buf, unsigned int bufsiz) {
  if (buf == nullptr || bufsiz == 0) return canERR_PARAM;
  std::snprintf(buf, bufsiz, "stand-in canlib32.dll of the system folder, status %d",
                static_cast<int>(err));
  return canOK;
}

}  // extern "C"
