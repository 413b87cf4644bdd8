// The shared bus state's layout, pinned: 32-bit and 64-bit processes of every architecture map
// the same segment, so each field must sit at the same offset in all of them. Compiled into every
// build of the library (and by the virtual_canlib_layout test for every compiler at hand), so a
// field that moves on one architecture fails the build there. A change here is a change of
// kSegmentFormatVersion.
#include <stddef.h>

#include "bus/bus_state.h"

namespace vcan {

namespace {

template <size_t N>
constexpr bool sameOffsets(const size_t (&actual)[N], const size_t (&expected)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (actual[i] != expected[i]) return false;
  }
  return true;
}

constexpr size_t kTransmitRingBytes = 4 + 24 * VCAN_TRANSMIT_QUEUE_CAPACITY;
constexpr size_t kReceiveRingBytes = 4 + 24 * VCAN_RECEIVE_QUEUE_CAPACITY;
constexpr size_t kSlotBytes = 56 + kTransmitRingBytes + kReceiveRingBytes;
constexpr size_t kDeliveryOffset = 56 + 4 * VCAN_MAX_HANDLES;
constexpr size_t kDeliveryBytes = 16 + 8 * VCAN_MAX_HANDLES;
constexpr size_t kHandlesOffset = kDeliveryOffset + kDeliveryBytes;

constexpr size_t kHeaderOffsets[] = {
    offsetof(SegmentHeader, magic),       offsetof(SegmentHeader, format_version),
    offsetof(SegmentHeader, ready),       offsetof(SegmentHeader, size),
    offsetof(SegmentHeader, creator_pid), sizeof(SegmentHeader)};
static_assert(sameOffsets(kHeaderOffsets, {0, 4, 12, 16, 24, 32}), "SegmentHeader moved");

constexpr size_t kSlotOffsets[] = {offsetof(HandleSlot, in_use),
                                   offsetof(HandleSlot, owner_pid),
                                   offsetof(HandleSlot, owner_token),
                                   offsetof(HandleSlot, generation),
                                   offsetof(HandleSlot, channel),
                                   offsetof(HandleSlot, open_flags),
                                   offsetof(HandleSlot, bit_rate),
                                   offsetof(HandleSlot, on_bus),
                                   offsetof(HandleSlot, overrun_pending),
                                   offsetof(HandleSlot, sync_waiters),
                                   offsetof(HandleSlot, transmit_progress),
                                   offsetof(HandleSlot, transmit),
                                   offsetof(HandleSlot, receive),
                                   sizeof(HandleSlot)};
static_assert(sameOffsets(kSlotOffsets, {0, 4, 8, 16, 20, 24, 28, 32, 36, 40, 48, 56,
                                         56 + kTransmitRingBytes, kSlotBytes}),
              "HandleSlot moved");

constexpr size_t kDeliveryOffsets[] = {
    offsetof(Delivery, committed), offsetof(Delivery, step_count),
    offsetof(Delivery, sender),    offsetof(Delivery, sender_transmit_position),
    offsetof(Delivery, steps),     sizeof(Delivery)};
static_assert(sameOffsets(kDeliveryOffsets, {0, 4, 8, 12, 16, kDeliveryBytes}), "Delivery moved");

constexpr size_t kStateOffsets[] = {
    offsetof(BusState, lock),          offsetof(BusState, epoch_ms),
    offsetof(BusState, last_sweep_ms), offsetof(BusState, on_bus_count),
    offsetof(BusState, on_bus),        offsetof(BusState, delivery),
    offsetof(BusState, handles),       sizeof(BusState)};
static_assert(sameOffsets(kStateOffsets, {32, 40, 48, 52, 56, kDeliveryOffset, kHandlesOffset,
                                          kHandlesOffset + VCAN_MAX_HANDLES* kSlotBytes}),
              "BusState moved");

// The pieces, and the alignment that keeps arrays of slots alike.
constexpr size_t kPieceSizes[] = {sizeof(VcanFrame),    alignof(VcanFrame), sizeof(BusLockWord),
                                  alignof(BusLockWord), sizeof(BusEvent),   alignof(BusEvent),
                                  alignof(HandleSlot),  alignof(BusState)};
static_assert(sameOffsets(kPieceSizes, {24, 4, 8, 8, 8, 8, 8, 8}), "a piece changed size");

}  // namespace

}  // namespace vcan
