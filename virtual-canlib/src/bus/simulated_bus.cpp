#include "bus/simulated_bus.h"

#include "bus/bus_recovery.h"
#include "bus/bus_soundness.h"
#include "transport/platform.h"

namespace vcan {

namespace {

// How often, at most, a sender looks for handles of processes that are gone.
constexpr uint32_t kSweepPeriodMs = 500;

// A frame leaves `sender` only when some node on another channel, at the same bit rate, is on
// the bus to acknowledge it; handles on the sender's own channel share its controller. A process
// that asked for it (vcanSetAutoAcknowledge) needs no such node for its own frames.
bool acknowledged(const Bus& owner, int sender) {
  const BusState& bus = owner.shared;
  const HandleSlot& from = bus.handles[sender];
  if (!from.on_bus) return false;
  if (owner.local.auto_acknowledge && from.owner_token == owner.local.token) return true;
  for (int i = 0; i < bus.on_bus_count; ++i) {
    const HandleSlot& node = bus.handles[bus.on_bus[i]];
    if (node.channel != from.channel && node.bit_rate == from.bit_rate) return true;
  }
  return false;
}

void wakeSyncWaiters(HandleSlot& slot) {
  if (slot.sync_waiters != 0) busEventWakeAll(&slot.transmit_progress);
}

// The receive position after `frame` (stamped `time_ms`) is written into the receiver's next
// free cell, still invisible to it; Delivery::kOverrun when the queue is full.
uint32_t stageReceive(HandleSlot& receiver, const VcanFrame& frame, uint32_t time_ms) {
  if (receiver.receive.full()) return Delivery::kOverrun;
  VcanFrame& cell = receiver.receive.nextFree();
  cell = frame;
  cell.time_ms = time_ms;
  return receiver.receive.positionAfterPush();
}

// Every other on-bus handle at the sender's bit rate hears the frame, including other handles
// on the sender's channel (the local echo), never the sender itself. With `from_queue` the frame
// is the oldest of the sender's transmit queue and leaves it in the same step.
void deliver(Bus& bus, int sender, const VcanFrame& frame, uint32_t time_ms, bool from_queue) {
  BusState& state = bus.shared;
  Delivery& delivery = state.delivery;
  const int32_t bit_rate = state.handles[sender].bit_rate;
  int steps = 0;
  for (int i = 0; i < state.on_bus_count; ++i) {
    const int node = state.on_bus[i];
    HandleSlot& receiver = state.handles[node];
    if (node == sender || receiver.bit_rate != bit_rate) continue;
    delivery.steps[steps++] = Delivery::Step{node, stageReceive(receiver, frame, time_ms)};
  }
  delivery.step_count = steps;
  delivery.sender = from_queue ? sender : -1;
  if (from_queue) {
    delivery.sender_transmit_position = state.handles[sender].transmit.positionAfterPop();
  }
  commitDelivery(bus);
}

void takeOffBus(BusState& bus, int slot) {
  if (!bus.handles[slot].on_bus) return;
  bus.handles[slot].on_bus = 0;
  // Also reached by the control calls, which do not check the list first.
  if (!onBusListSound(bus)) {
    rebuildOnBusList(bus);
    return;
  }
  for (int i = 0; i < bus.on_bus_count; ++i) {
    if (bus.on_bus[i] == slot) {
      bus.on_bus[i] = bus.on_bus[--bus.on_bus_count];
      return;
    }
  }
}

}  // namespace

uint32_t busTimeMs(const BusState& bus) {
  return static_cast<uint32_t>(platformMonotonicMs() - bus.epoch_ms);
}

void transmitPending(Bus& bus) {
  BusState& state = bus.shared;
  bool clock_read = false;
  uint32_t now = 0;
  for (int i = 0; i < state.on_bus_count; ++i) {
    const int sender = state.on_bus[i];
    HandleSlot& slot = state.handles[sender];
    if (slot.transmit.count() == 0 || !acknowledged(bus, sender)) continue;
    if (!clock_read) now = busTimeMs(state);
    clock_read = true;
    while (slot.transmit.count() > 0) deliver(bus, sender, slot.transmit.oldest(), now, true);
    wakeSyncWaiters(slot);
  }
}

void closeSlot(BusState& bus, int index) {
  HandleSlot& slot = bus.handles[index];
  takeOffBus(bus, index);
  publish(slot.generation, slot.generation + 1);
  __atomic_store_n(&slot.in_use, 0, __ATOMIC_RELEASE);
  slot.transmit.clear();
  slot.receive.clear();
  wakeSyncWaiters(slot);
}

int openHandle(Bus& bus, int32_t channel, int32_t flags) {
  // The lowest number this process does not use; one whose slot was closed under it is free.
  int handle = 0;
  while (handle < VCAN_MAX_HANDLES && findHandle(bus, handle) != nullptr) ++handle;
  if (handle == VCAN_MAX_HANDLES) return canERR_NOHANDLES;
  int index = 0;
  while (index < VCAN_MAX_HANDLES && bus.shared.handles[index].in_use) ++index;
  if (index == VCAN_MAX_HANDLES) return canERR_NOHANDLES;

  HandleSlot& slot = bus.shared.handles[index];
  slot.owner_pid = bus.local.pid;
  slot.owner_token = bus.local.token;
  publish(slot.generation, slot.generation + 1);
  slot.channel = channel;
  slot.open_flags = flags;
  slot.bit_rate = kDefaultBitRate;
  slot.on_bus = 0;
  slot.overrun_pending = 0;
  slot.transmit.clear();
  slot.receive.clear();
  // Last: a slot in use must name a live owner, or the next sweep would close it.
  __atomic_store_n(&slot.in_use, 1, __ATOMIC_RELEASE);
  bus.local.handles[handle].open(index, slot.generation);
  return handle;
}

void closeHandle(Bus& bus, int handle) {
  if (HandleSlot* slot = findHandle(bus, handle)) closeSlot(bus.shared, slotIndex(bus, slot));
  bus.local.handles[handle].forget();
}

void putOnBus(Bus& bus, int slot) {
  BusState& state = bus.shared;
  if (state.handles[slot].on_bus) return;
  state.handles[slot].on_bus = 1;
  // A full list while this slot was off it cannot be right; the flags tell the truth.
  if (state.on_bus_count < VCAN_MAX_HANDLES) {
    state.on_bus[state.on_bus_count++] = slot;
  } else {
    rebuildOnBusList(state);
  }
  transmitPending(bus);
}

void setBitRate(Bus& bus, int slot, int32_t bit_rate) {
  bus.shared.handles[slot].bit_rate = bit_rate;
  transmitPending(bus);
}

canStatus transmit(Bus& bus, int sender, const VcanFrame& frame) {
  BusState& state = bus.shared;
  HandleSlot& slot = state.handles[sender];
  // Earlier frames still waiting go first; they only wait while nobody acknowledges.
  if (slot.transmit.count() == 0 && acknowledged(bus, sender)) {
    const uint32_t now = busTimeMs(state);
    // A handle of a process that is gone must not go on acknowledging for ever.
    const bool swept = now - state.last_sweep_ms >= kSweepPeriodMs;
    if (swept) reclaimDeadOwners(bus);
    if (!swept || acknowledged(bus, sender)) {
      deliver(bus, sender, frame, now, false);
      return canOK;
    }
  }
  return slot.transmit.push(frame) ? canOK : canERR_TXBUFOFL;
}

void receive(HandleSlot& receiver, const VcanFrame& frame, uint32_t time_ms) {
  publishReceive(receiver, stageReceive(receiver, frame, time_ms));
}

void resetProcess(Bus& bus) {
  for (int handle = 0; handle < VCAN_MAX_HANDLES; ++handle) closeHandle(bus, handle);
  ProcessState& local = bus.local;
  publish(local.fault_count, 0);
  publish(local.recording, 0);
  local.call_count = 0;
  local.channel_count_overridden = 0;
  local.auto_acknowledge = 0;
  local.channel_count = channelCountFromEnvironment();
}

void resetWholeBus(Bus& bus) {
  // Also mends a damaged bus: the list from the flags, then every slot closed and emptied.
  rebuildOnBusList(bus.shared);
  resetProcess(bus);
  for (int i = 0; i < VCAN_MAX_HANDLES; ++i) {
    if (bus.shared.handles[i].in_use) closeSlot(bus.shared, i);
  }
}

}  // namespace vcan
