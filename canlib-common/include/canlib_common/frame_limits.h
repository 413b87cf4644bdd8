// What a classic CAN frame can hold: identifier ranges, the DLC field and the data it carries.
#ifndef VELMORA_CANLIB_COMMON_FRAME_LIMITS_H
#define VELMORA_CANLIB_COMMON_FRAME_LIMITS_H

namespace canlib_common {

constexpr long kStandardIdLimit = 0x800;
constexpr long kExtendedIdLimit = 0x20000000;
constexpr unsigned int kMaxClassicDlc = 8;
constexpr unsigned int kMaxLargeDlc = 15;  // the DLC field has four bits

// The data bytes a frame of this DLC carries: a classic frame has at most 8 whatever its DLC.
inline unsigned int dataBytes(unsigned int dlc) {
  return dlc < kMaxClassicDlc ? dlc : kMaxClassicDlc;
}

}  // namespace canlib_common

#endif
