// Helpers of the VM tests.
#include "vm_test_support.h"

#include <gtest/gtest.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

int shell(const std::string& command) {
  // system returns a wait status. A command ended by a signal gives -1 instead of an exit code.
  const int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellOutput(const std::string& command) {
  std::string output;
  // Only standard output is captured. A failed popen yields an empty string, which looks the same
  // as a command that printed nothing.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[512];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  pclose(pipe);
  return output;
}

RawPeer::RawPeer(const char* interface_name) {
  fd_ = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  EXPECT_GE(fd_, 0) << strerror(errno);
  // CAN_ERR_MASK subscribes to every error class, so receive returns error frames as well as data
  // frames.
  const can_err_mask_t errors = CAN_ERR_MASK;
  setsockopt(fd_, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof errors);
  sockaddr_can address = {};
  address.can_family = AF_CAN;
  address.can_ifindex = static_cast<int>(if_nametoindex(interface_name));
  EXPECT_EQ(0, bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address))
      << interface_name << ": " << strerror(errno);
}

RawPeer::~RawPeer() {
  close(fd_);
}

bool RawPeer::send(const can_frame& frame) {
  return write(fd_, &frame, sizeof frame) == static_cast<ssize_t>(sizeof frame);
}

bool RawPeer::receive(can_frame* frame, int timeout_ms) {
  pollfd wait = {fd_, POLLIN, 0};
  // A timeout (0) and a poll error (-1) both give false, and so does a short read.
  if (poll(&wait, 1, timeout_ms) != 1) return false;
  return read(fd_, frame, sizeof *frame) == static_cast<ssize_t>(sizeof *frame);
}

can_frame dataFrame(canid_t can_id, std::initializer_list<uint8_t> data) {
  can_frame frame = {};
  frame.can_id = can_id;
  // Bytes past the list's end keep the zero from the zero initialisation.
  frame.len = static_cast<__u8>(data.size());
  int i = 0;
  for (uint8_t byte : data) frame.data[i++] = byte;
  return frame;
}

can_frame errorFrame(canid_t classes, uint8_t controller) {
  can_frame frame = {};
  // CAN_ERR_FLAG marks an error frame, and classes are ORed into the id. data[1] is the
  // controller-status byte of the Linux error-frame layout.
  frame.can_id = CAN_ERR_FLAG | classes;
  frame.len = CAN_ERR_DLC;
  frame.data[1] = controller;
  frame.data[2] = 0x08;
  return frame;
}

void useListedChannels() {
  // Overwrites any earlier value. canInitializeLibrary must come after it to read the list.
  setenv("VELMORA_SOCKETCAN_INTERFACES", "can0,can1,vcan0,vcan1", 1);
  canInitializeLibrary();
}

CanHandle openOnBus(int channel, long bit_rate, int flags) {
  const CanHandle handle = canOpenChannel(channel, flags);
  EXPECT_GE(handle, 0) << "channel " << channel;
  EXPECT_EQ(canOK, canSetBusParams(handle, bit_rate, 0, 0, 0, 0, 0)) << "channel " << channel;
  EXPECT_EQ(canOK, canBusOn(handle)) << "channel " << channel;
  return handle;
}

ReadResult readFrame(CanHandle handle) {
  ReadResult result = {};
  // Bytes canRead does not write stay 0xEE rather than zero, so untouched bytes can be told apart.
  memset(result.data, 0xEE, sizeof result.data);
  result.status =
      canRead(handle, &result.id, result.data, &result.dlc, &result.flags, &result.time);
  return result;
}

ReadResult readFrameWithin(CanHandle handle, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    ReadResult result = readFrame(handle);
    // Any status other than canERR_NOMSG returns at once. A timeout of 0 makes exactly one read.
    // 100 ms makes about 50 reads, 2 ms apart.
    if (result.status != canERR_NOMSG || std::chrono::steady_clock::now() >= deadline) {
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
