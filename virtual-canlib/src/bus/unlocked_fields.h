// The few fields a call reads without the bus lock, and how they are stored and read.
//
// canRead and canWriteSync first look, without the lock, whether their handle's queue is empty
// (canlib_frame_calls.cpp), so that a reader polling an empty queue and a sender whose frames have
// all gone out do not take the lock from each other. That look reads exactly: the delivery's
// `committed`; this process's `fault_count` and `recording`; the handle's LocalHandle (`in_use`,
// `slot`, `generation`); that slot's `in_use` and `generation`; and the queue's `position`.
// Nothing else is ever read without the lock. Every store to those fields is atomic (publish(), or
// the atomic stores of FrameRing::setPosition and of `committed`), made under the lock; the look
// reads them with peek(). Reads under the lock may stay plain: only lock holders store.
//
// Memory order: the look concludes nothing but "this queue was empty when its position was read";
// any other outcome goes the locked way. `committed` and `position` are stored with release and
// read with acquire, so a look that sees no committed delivery cannot see a position from before
// it while another receiver of the same frame already sees one from after it. The handle's
// fields can be relaxed, except the two `in_use` flags (release, acquire), stored after the
// slot and generation they vouch for: whatever mix of old and new values the look sees, it either
// finds no matching opening (locked way) or reads an empty position, which a close racing with the
// call would also have produced (a close empties the queues); it never hands out a frame.
#ifndef VELMORA_VIRTUAL_CANLIB_UNLOCKED_FIELDS_H
#define VELMORA_VIRTUAL_CANLIB_UNLOCKED_FIELDS_H

namespace vcan {

template <typename T>
void publish(T& field, T value) {
  __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

template <typename T>
T peek(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

}  // namespace vcan

#endif
