// canSetBusParams' arguments.
#include "canlib_common/bus_params.h"

namespace canlib_common {

int32_t bitRateFor(long freq) {
  // Indexed by -code - 1: canBITRATE_1M is -1, canBITRATE_10K is -9.
  static constexpr int32_t kPredefined[] = {1000000, 500000, 250000, 125000, 100000,
                                            62500,   50000,  83333,  10000};
  constexpr long kPredefinedCount = sizeof kPredefined / sizeof kPredefined[0];
  // Codes from -1 to -9 map to kPredefined[-freq - 1], so -4 gives index 3, which is 125000; codes
  // below -9 give 0.
  if (freq < 0) return freq >= -kPredefinedCount ? kPredefined[-freq - 1] : 0;
  // Rates outside 5000 to 1000000, such as 0 or 4999, give 0.
  return freq >= kLowestBitRate && freq <= kHighestBitRate ? static_cast<int32_t>(freq) : 0;
}

canStatus checkBusParams(long freq, unsigned int noSamp, int32_t* bit_rate) {
  const int32_t rate = bitRateFor(freq);
  // A noSamp of 2 is refused, and on any refusal *bit_rate stays as it was.
  if (rate == 0 || (noSamp != 0 && noSamp != 1 && noSamp != 3)) return canERR_PARAM;
  *bit_rate = rate;
  return canOK;
}

}  // namespace canlib_common
