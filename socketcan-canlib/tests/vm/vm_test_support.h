// Helpers of the VM tests: shell commands, a raw CAN socket as a peer nobody here wrote the
// receive path of, and opening channels by interface name.
#ifndef VELMORA_SOCKETCAN_VM_TEST_SUPPORT_H
#define VELMORA_SOCKETCAN_VM_TEST_SUPPORT_H

#include <linux/can.h>

#include <string>

#include "canlib.h"

// Runs a shell command; its exit status.
int shell(const std::string& command);
// Runs a shell command; its standard output.
std::string shellOutput(const std::string& command);

// A plain CAN_RAW socket on an interface, as any other program on the machine would have.
class RawPeer {
 public:
  explicit RawPeer(const char* interface_name);
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool send(const can_frame& frame);
  // The next frame within timeout_ms, false when none came.
  bool receive(can_frame* frame, int timeout_ms);
  int fd() const { return fd_; }

 private:
  int fd_;
};

can_frame dataFrame(canid_t can_id, std::initializer_list<uint8_t> data);
can_frame errorFrame(canid_t classes, uint8_t controller = 0);

// The channels every test sees, in this order (VELMORA_SOCKETCAN_INTERFACES).
enum Channel { kCan0 = 0, kCan1 = 1, kVcan0 = 2, kVcan1 = 3 };
void useListedChannels();

// Opens a channel and puts it on the bus; the test fails when either fails.
CanHandle openOnBus(int channel, long bit_rate = canBITRATE_500K, int flags = 0);

struct ReadResult {
  canStatus status;
  long id;
  unsigned int dlc;
  unsigned int flags;
  unsigned long time;
  uint8_t data[8];
};
ReadResult readFrame(CanHandle handle);
// Polls canRead until a frame comes or timeout_ms pass.
ReadResult readFrameWithin(CanHandle handle, int timeout_ms);

#endif
