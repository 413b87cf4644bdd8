// libFuzzer target: a program joining a bus segment that another program (a stray writer, a
// crashed older build, or someone hostile of the same user) filled with arbitrary bytes, then
// using it while more of it is overwritten. Whatever the segment holds, joining either refuses it
// or attaches, and every later step either works or reports the damage: no access outside the
// segment, no crash, no undefined behaviour (ASan/UBSan watch).
//
// Input: a mode byte, then segment contents. Mode bit 0: the input is tiled over the whole state,
// so every field holds random bytes; otherwise a sound, empty bus gets the input as patches (field
// by field, where the indices and positions are). Bit 1: the header is random too (else a valid
// one, so that the rest is looked at), but names a dead creator (a live one that has not finished
// is rightly waited for, two seconds). Bit 2: the lock is left held by a thread that has died
// (else free: a random holder that is alive would rightly keep everyone waiting). Bit 3: after the
// join, a second series of patches lands before the bus is used.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bus/bus_recovery.h"
#include "bus/simulated_bus.h"
#include "fuzz_input.h"
#include "transport/bus_segment.h"

using namespace vcan;

namespace {

std::string segmentPath;
int32_t deadThread = 0;
ProcessState process;

// One patch: a few bytes at an offset into the state, or into one handle slot.
void applyPatch(FuzzInput& input, BusState& state) {
  uint8_t* base = reinterpret_cast<uint8_t*>(&state);
  size_t limit = sizeof(BusState);
  if (input.flag()) {
    base = reinterpret_cast<uint8_t*>(&state.handles[input.choice(VCAN_MAX_HANDLES)]);
    limit = sizeof(HandleSlot);
  }
  const size_t offset = ((static_cast<size_t>(input.byte()) << 8) | input.byte()) % limit;
  const size_t length = 1 + input.choice(8);
  for (size_t i = 0; i < length && offset + i < limit; ++i) base[offset + i] = input.byte();
}

void applyPatches(FuzzInput& input, BusState& state) {
  for (unsigned count = input.choice(16); count > 0 && !input.exhausted(); --count) {
    applyPatch(input, state);
  }
}

// The input repeated over the whole state, doubling what is copied each round.
void tile(const uint8_t* data, size_t size, BusState& state) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&state);
  if (size == 0) return;
  size_t done = size < sizeof(BusState) ? size : sizeof(BusState);
  memcpy(bytes, data, done);
  while (done < sizeof(BusState)) {
    const size_t more = done < sizeof(BusState) - done ? done : sizeof(BusState) - done;
    memcpy(bytes + done, bytes, more);
    done += more;
  }
}

// The segment as the other program left it.
bool writeSegment(FuzzInput& input, uint8_t mode, const uint8_t* rest, size_t rest_size) {
  shm_unlink(segmentPath.c_str());
  const int fd = shm_open(segmentPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 || ftruncate(fd, sizeof(BusState)) != 0) {
    perror("bus_segment_fuzzer: cannot make the segment");
    abort();
  }
  void* memory = mmap(nullptr, sizeof(BusState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (memory == MAP_FAILED) abort();
  BusState& state = *static_cast<BusState*>(memory);
  const SegmentHeader random_header = state.header;
  if (mode & 1) {
    tile(rest, rest_size, state);
  } else {
    state.delivery.sender = -1;
    applyPatches(input, state);
  }
  if (!(mode & 2)) {
    state.header = SegmentHeader{};
    state.header.magic = kSegmentMagic;
    state.header.format_version = kSegmentFormatVersion;
    state.header.size = sizeof(BusState);
    state.header.creator_pid = getpid();
    state.header.ready = 1;
  } else {
    if (!(mode & 1)) state.header = random_header;
    state.header.creator_pid = deadThread;
  }
  state.lock.holder = (mode & 4) ? static_cast<uint32_t>(deadThread) : 0;
  munmap(memory, sizeof(BusState));
  return true;
}

// A short life on the bus: two handles, a frame each way, a read, a sweep, closes. Each step
// checks what a CANlib call would: a damaged bus or slot stops it.
void useBus(Bus& bus) {
  lockBus(bus);
  if (!bus.local.bus_damaged) {
    int handles[2];
    for (int i = 0; i < 2; ++i) handles[i] = openHandle(bus, i, 0);
    for (int handle : handles) {
      if (HandleSlot* slot = findHandle(bus, handle)) putOnBus(bus, slotIndex(bus, slot));
    }
    VcanFrame frame{};
    frame.id = 0x123;
    frame.dlc = 8;
    for (int handle : handles) {
      if (HandleSlot* slot = findHandle(bus, handle)) transmit(bus, slotIndex(bus, slot), frame);
      if (HandleSlot* slot = findHandle(bus, handle)) {
        if (slot->receive.count() > 0) slot->receive.pop();
        receive(*slot, frame, busTimeMs(bus.shared));
      }
    }
    reclaimDeadOwners(bus);
    for (int handle : handles) {
      if (handle >= 0) closeHandle(bus, handle);
    }
  }
  unlockBus(bus);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string name = "velmora-fuzz-segment-" + std::to_string(getpid());
  segmentPath = "/" + name;
  setenv("VIRTUAL_CANLIB_BUS", name.c_str(), 1);
  // A thread id nobody has any more: a child that has exited and been reaped.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  deadThread = child;
  process.pid = getpid();
  process.token = 0x5eed;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t mode = input.byte();
  writeSegment(input, mode, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  memset(process.handles, 0, sizeof process.handles);
  BusState* state = attachBusSegment();
  if (state != nullptr) {
    if (mode & 8) applyPatches(input, *state);
    Bus bus{*state, process};
    useBus(bus);
    detachBusSegment(state);
  }
  shm_unlink(segmentPath.c_str());
  return 0;
}
