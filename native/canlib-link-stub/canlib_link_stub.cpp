// libVelmoraJava's link stub: the nine CANlib names under the soname libcanlib.so.1, so that the
// linker records libVelmoraJava's dependency on the system's CANlib without linking the product
// against a CANlib of ours. It is never installed and never meant to be loaded: at run time the
// system's loader finds Kvaser's libcanlib.so.1, or the virtual CANlib when someone asks for it.
// Loaded by mistake all the same, it says so on stderr and in every error text, and every call
// fails with canERR_NOT_IMPLEMENTED, so the mistake cannot pass for a CAN bus without traffic.
#include <cstdio>

#include "canlib.h"

namespace {

// Short enough for the 100-byte buffer libVelmoraJava hands canGetErrorText.
constexpr const char kNotACanlib[] = "libcanlib.so.1 is libVelmoraJava's link stub, not a CANlib";

}  // namespace

extern "C" {

CANLIB_EXPORT void CANLIBAPI canInitializeLibrary(void) {
  std::fprintf(stderr,
               "%s: install Kvaser's CANlib, or put the virtual CANlib's folder on "
               "LD_LIBRARY_PATH\n",
               kNotACanlib);
}

CANLIB_EXPORT CanHandle CANLIBAPI canOpenChannel(int, int) {
  return canERR_NOT_IMPLEMENTED;
}

CANLIB_EXPORT canStatus CANLIBAPI canSetBusParams(const CanHandle, long, unsigned int, unsigned int,
                                                  unsigned int, unsigned int, unsigned int) {
  return canERR_NOT_IMPLEMENTED;
}

CANLIB_EXPORT canStatus CANLIBAPI canBusOn(const CanHandle) {
  return canERR_NOT_IMPLEMENTED;
}

CANLIB_EXPORT canStatus CANLIBAPI canWrite(const CanHandle, long, void*, unsigned int,
                                           unsigned int) {
  return canERR_NOT_IMPLEMENTED;
}

CANLIB_EXPORT canStatus CANLIBAPI canWriteSync(const CanHandle, unsigned long) {
  return canERR_NOT_IMPLEMENTED;
}

CANLIB_EXPORT canStatus CANLIBAPI canRead(const CanHandle, long*, void*, unsigned int*,
                                          unsigned int*, unsigned long*) {
  return canERR_NOT_IMPLEMENTED;
}

CANLIB_EXPORT canStatus CANLIBAPI canClose(const CanHandle) {
  return canERR_NOT_IMPLEMENTED;
}

// The one call that answers: the caller's error message is where the mistake shows.
CANLIB_EXPORT canStatus CANLIBAPI canGetErrorText(canStatus status, char* text, unsigned int size) {
  if (text == nullptr || size == 0) return canERR_PARAM;
  std::snprintf(text, size, "%s (status %d)", kNotACanlib, static_cast<int>(status));
  return canOK;
}

}  // extern "C"
