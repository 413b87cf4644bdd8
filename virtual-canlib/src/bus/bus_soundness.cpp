/*
 * Checks a bus state read from shared memory for out-of-bounds slot indices, counts and queue
 * positions, the whole-bus check combining per-slot, on-bus-list and delivery checks.
 */
#include "bus/bus_soundness.h"

namespace vcan {

bool slotQueuesSound(const HandleSlot& slot) {
  return ringPositionSound<VCAN_TRANSMIT_QUEUE_CAPACITY>(slot.transmit.position) &&
         ringPositionSound<VCAN_RECEIVE_QUEUE_CAPACITY>(slot.receive.position);
}

bool onBusListSound(const BusState& bus) {
  const int32_t count = bus.on_bus_count;
  // The count is checked before the loop, so a damaged count never drives reads past the end of
  // on_bus.
  if (count < 0 || count > VCAN_MAX_HANDLES) return false;
  for (int i = 0; i < count; ++i) {
    if (!slotIndexSound(bus.on_bus[i]) || !slotQueuesSound(bus.handles[bus.on_bus[i]])) {
      return false;
    }
  }
  return true;
}

bool deliverySound(const BusState& bus) {
  const Delivery& delivery = bus.delivery;
  if (delivery.step_count < 0 || delivery.step_count > VCAN_MAX_HANDLES) return false;
  for (int i = 0; i < delivery.step_count; ++i) {
    const Delivery::Step& step = delivery.steps[i];
    if (!slotIndexSound(step.slot)) return false;
    // kOverrun is a marker, not a position, so it skips the ring check.
    if (step.receive_position != Delivery::kOverrun &&
        !ringPositionSound<VCAN_RECEIVE_QUEUE_CAPACITY>(step.receive_position)) {
      return false;
    }
  }
  // A sender of -1 pops no transmit queue, so its position is ignored.
  if (delivery.sender == -1) return true;
  return slotIndexSound(delivery.sender) &&
         ringPositionSound<VCAN_TRANSMIT_QUEUE_CAPACITY>(delivery.sender_transmit_position);
}

bool busStateSound(const BusState& bus) {
  for (const HandleSlot& slot : bus.handles) {
    if (!slotQueuesSound(slot)) return false;
  }
  // The journal counts only while committed; recovery drops an uncommitted one.
  return onBusListSound(bus) && (bus.delivery.committed == 0 || deliverySound(bus));
}

}  // namespace vcan
