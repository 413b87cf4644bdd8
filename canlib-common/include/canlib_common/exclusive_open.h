// canOpenChannel's exclusive access: which openings of one channel keep a newcomer out. Each
// provider finds the channel's openings in its own way (and under its own locks) and asks this.
#ifndef VELMORA_CANLIB_COMMON_EXCLUSIVE_OPEN_H
#define VELMORA_CANLIB_COMMON_EXCLUSIVE_OPEN_H

#include "canlib.h"

namespace canlib_common {

// A newcomer with canOPEN_OVERRIDE_EXCLUSIVE joins whatever holds the channel, so its provider
// need not look at the channel's openings at all.
constexpr bool overridesExclusive(int new_flags) {
  return (new_flags & canOPEN_OVERRIDE_EXCLUSIVE) != 0;
}

// Whether an opening of the channel with `held_flags` keeps out a newcomer opening it with
// `new_flags`: an exclusive holder keeps others out, and an exclusive open needs the channel to
// itself, unless the newcomer overrides.
constexpr bool exclusiveOpenConflicts(int held_flags, int new_flags) {
  return !overridesExclusive(new_flags) && ((held_flags | new_flags) & canOPEN_EXCLUSIVE) != 0;
}

}  // namespace canlib_common

#endif
