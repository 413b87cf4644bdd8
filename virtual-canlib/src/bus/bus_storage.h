// Where the bus state lives and how a call gets exclusive access to it.
#ifndef VELMORA_VIRTUAL_CANLIB_BUS_STORAGE_H
#define VELMORA_VIRTUAL_CANLIB_BUS_STORAGE_H

#include "bus/bus_state.h"
#include "bus/process_state.h"

namespace vcan {

// The bus as one call sees it: the state shared with the other processes on the bus, and this
// process's own.
struct Bus {
  BusState& shared;
  ProcessState& local;
};

// The bus, attached on first use. Only touch it with the lock held (see BusLock); the one
// exception is canlib_frame_calls.cpp's atomic look at an empty queue, which changes nothing and
// reads only the fields named in unlocked_fields.h.
Bus theBus();

// VCAN_CHANNELS_ENV as a channel count, or VCAN_DEFAULT_CHANNELS when unset or invalid.
int32_t channelCountFromEnvironment();

// A fresh, empty bus in zeroed memory (the creator of a shared segment, or the private one).
void initializeBusState(BusState& state);

// Whether a bus this process has just mapped, not yet in use, is sound inside (no index, count or
// queue position out of bounds), looked at under the lock, after any repair that taking it makes.
// For the segment code, before it hands the bus out.
bool joinedBusSound(BusState& state);

// Takes the bus lock; when its previous holder died holding it, repairs the bus first
// (recoverBus). Marks the call as having met a damaged bus (ProcessState::bus_damaged) when the
// list of on-bus slots is out of bounds.
void lockBus(Bus& bus);
void unlockBus(Bus& bus);

// Holds the bus lock for its lifetime; every public call runs under one. Taking it after a
// process died holding it first repairs the bus.
class BusLock {
 public:
  BusLock() : bus_(theBus()) { lockBus(bus_); }
  ~BusLock() { unlockBus(bus_); }
  BusLock(const BusLock&) = delete;
  BusLock& operator=(const BusLock&) = delete;

  Bus& operator*() { return bus_; }
  Bus* operator->() { return &bus_; }

  // Waits at most `milliseconds` for `event`, with the lock let go meanwhile; may wake early.
  void wait(BusEvent* event, uint32_t milliseconds);

 private:
  Bus bus_;
};

}  // namespace vcan

#endif
