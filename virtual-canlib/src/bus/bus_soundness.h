// Checks of what the bus state says about its own shape: every index, count and queue position in
// it comes from shared memory, which a stray writer or a crashed older build may have damaged.
// Nothing read from there is used as an index before one of these said it is in bounds.
#ifndef VELMORA_VIRTUAL_CANLIB_BUS_SOUNDNESS_H
#define VELMORA_VIRTUAL_CANLIB_BUS_SOUNDNESS_H

#include "bus/bus_state.h"

namespace vcan {

inline bool slotIndexSound(int32_t index) {
  return index >= 0 && index < VCAN_MAX_HANDLES;
}

template <uint32_t Capacity>
bool ringPositionSound(uint32_t position) {
  return (position & 0xFFFFu) < Capacity && (position >> 16) <= Capacity;
}

// Both queues of the slot have positions inside them.
bool slotQueuesSound(const HandleSlot& slot);

// The list of on-bus slots, and the queues of every slot on it: what a call that moves frames
// walks through. Checked on every such call, so it stays a few comparisons per node on the bus.
bool onBusListSound(const BusState& bus);

// The delivery journal names slots and positions that exist (only meaningful while committed).
bool deliverySound(const BusState& bus);

// All of the above for every slot: a bus worth joining. Called with the lock held.
bool busStateSound(const BusState& bus);

}  // namespace vcan

#endif
