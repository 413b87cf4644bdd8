// canGetErrorText's answer, shared by the providers.
#ifndef VELMORA_CANLIB_COMMON_ERROR_TEXT_H
#define VELMORA_CANLIB_COMMON_ERROR_TEXT_H

#include "canlib.h"

namespace canlib_common {

// Writes CANlib's English text for err into buf, always terminated and cut to bufsiz - 1
// characters. canERR_PARAM for a null buffer, a size of 0, or a positive code (which is no error
// code; buf then says so).
canStatus errorText(canStatus err, char* buf, unsigned int bufsiz);

}  // namespace canlib_common

#endif
