// canOpenChannel's flags: the ones our CANlibs know; any other is refused with canERR_PARAM.
#ifndef VELMORA_CANLIB_COMMON_OPEN_FLAGS_H
#define VELMORA_CANLIB_COMMON_OPEN_FLAGS_H

#include "canlib.h"

namespace canlib_common {

constexpr int kKnownOpenFlags = canOPEN_EXCLUSIVE | canOPEN_REQUIRE_EXTENDED |
                                canOPEN_ACCEPT_VIRTUAL | canOPEN_OVERRIDE_EXCLUSIVE |
                                canOPEN_ACCEPT_LARGE_DLC;

constexpr bool onlyKnownOpenFlags(int flags) {
  return (flags & ~kKnownOpenFlags) == 0;
}

}  // namespace canlib_common

#endif
