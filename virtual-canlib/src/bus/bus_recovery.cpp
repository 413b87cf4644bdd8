#include "bus/bus_recovery.h"

#include "bus/bus_soundness.h"
#include "bus/simulated_bus.h"
#include "transport/platform.h"

namespace vcan {

namespace {

// Storing the same positions twice changes nothing, so the recovery may run this again after a
// death half-way through.
void applyDelivery(BusState& bus, int32_t crash_point) {
  const Delivery& delivery = bus.delivery;
  for (int i = 0; i < delivery.step_count; ++i) {
    const Delivery::Step& step = delivery.steps[i];
    publishReceive(bus.handles[step.slot], step.receive_position);
    if (crash_point == VCAN_CRASH_AFTER_FIRST_RECEIVER) platformKillSelf();
  }
  if (delivery.sender >= 0) {
    bus.handles[delivery.sender].transmit.setPosition(delivery.sender_transmit_position);
  }
}

// Remembers, for one sweep, which owners were already asked about (a process usually has several
// handles) so that each costs one look.
struct OwnerVerdicts {
  int32_t pid[VCAN_MAX_HANDLES];
  bool gone[VCAN_MAX_HANDLES];
  int count = 0;

  bool isGone(int32_t owner) {
    for (int i = 0; i < count; ++i) {
      if (pid[i] == owner) return gone[i];
    }
    pid[count] = owner;
    gone[count] = platformProcessGone(owner);
    return gone[count++];
  }
};

}  // namespace

void commitDelivery(Bus& bus) {
  Delivery& delivery = bus.shared.delivery;
  const int32_t crash_point = bus.local.crash_point;
  if (crash_point == VCAN_CRASH_BEFORE_COMMIT) platformKillSelf();
  // Release: the cells and steps prepared before are in memory before the commit is; the
  // positions that applyDelivery stores (also releases) come after it.
  __atomic_store_n(&delivery.committed, 1, __ATOMIC_RELEASE);
  applyDelivery(bus.shared, crash_point);
  __atomic_store_n(&delivery.committed, 0, __ATOMIC_RELEASE);
}

void publishReceive(HandleSlot& receiver, uint32_t receive_position) {
  if (receive_position == Delivery::kOverrun) {
    receiver.overrun_pending = 1;
  } else {
    receiver.receive.setPosition(receive_position);
  }
}

void reclaimDeadOwners(Bus& bus) {
  BusState& state = bus.shared;
  state.last_sweep_ms = busTimeMs(state);
  OwnerVerdicts verdicts;
  for (int i = 0; i < VCAN_MAX_HANDLES; ++i) {
    const HandleSlot& slot = state.handles[i];
    if (!slot.in_use) continue;
    const bool gone = slot.owner_pid == bus.local.pid
                          // Our pid, not our token: an earlier process that had this pid.
                          ? slot.owner_token != bus.local.token
                          : verdicts.isGone(slot.owner_pid);
    if (gone) closeSlot(state, i);
  }
}

void rebuildOnBusList(BusState& bus) {
  int count = 0;
  for (int i = 0; i < VCAN_MAX_HANDLES; ++i) {
    HandleSlot& slot = bus.handles[i];
    if (!slot.in_use) slot.on_bus = 0;
    if (slot.on_bus) bus.on_bus[count++] = i;
  }
  bus.on_bus_count = count;
}

void recoverBus(Bus& bus) {
  BusState& state = bus.shared;
  // A journal naming slots or positions that do not exist was not written by a delivery: drop it.
  if (__atomic_load_n(&state.delivery.committed, __ATOMIC_ACQUIRE) && deliverySound(state)) {
    applyDelivery(state, VCAN_CRASH_NONE);
  }
  __atomic_store_n(&state.delivery.committed, 0, __ATOMIC_RELEASE);
  rebuildOnBusList(state);
  reclaimDeadOwners(bus);
  transmitPending(bus);
}

}  // namespace vcan
