// canSetBusParams' arguments: which bit rate a call asks for, and whether we take it.
#ifndef VELMORA_CANLIB_COMMON_BUS_PARAMS_H
#define VELMORA_CANLIB_COMMON_BUS_PARAMS_H

#include <stdint.h>

#include "canlib.h"

namespace canlib_common {

// The explicit bit rates a CAN controller runs at.
constexpr int32_t kLowestBitRate = 5000;
constexpr int32_t kHighestBitRate = 1000000;

// The bit rate in bit/s for freq, a predefined canBITRATE_* code or an explicit rate, or 0 when
// it is neither.
int32_t bitRateFor(long freq);

// canOK with *bit_rate set when freq and noSamp are acceptable; canERR_PARAM otherwise. The
// segments, jump width and sync mode are the provider's business.
canStatus checkBusParams(long freq, unsigned int noSamp, int32_t* bit_rate);

}  // namespace canlib_common

#endif
