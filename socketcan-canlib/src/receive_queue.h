// Frames a handle has taken off its socket but nobody has read yet: canWriteSync reads past
// other frames to find its echoes and keeps them here for canRead, in order.
#ifndef VELMORA_SOCKETCAN_RECEIVE_QUEUE_H
#define VELMORA_SOCKETCAN_RECEIVE_QUEUE_H

#include "frame_mapping.h"

namespace socketcan {

struct QueuedFrame {
  CanlibFrame frame;
  unsigned long time_ms;
};

class ReceiveQueue {
 public:
  static constexpr unsigned int kCapacity = 64;

  bool empty() const { return count_ == 0; }
  // False when full: the frame is lost and the reader must learn of it.
  bool push(const QueuedFrame& frame) {
    if (count_ == kCapacity) return false;
    cells_[(first_ + count_) % kCapacity] = frame;
    ++count_;
    return true;
  }
  QueuedFrame pop() {
    const QueuedFrame frame = cells_[first_];
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return frame;
  }
  void clear() { first_ = count_ = 0; }

 private:
  QueuedFrame cells_[kCapacity] = {};
  unsigned int first_ = 0;
  unsigned int count_ = 0;
};

}  // namespace socketcan

#endif
