// Each VM test starts from the channels of useListedChannels() and closes every handle
// afterwards. The guest suite brings the cards up at 500 kbit/s before the tests; a test that
// changes an interface puts it back.
#ifndef VELMORA_SOCKETCAN_VM_FIXTURE_H
#define VELMORA_SOCKETCAN_VM_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "vm_test_support.h"

class SocketCanTest : public ::testing::Test {
 protected:
  void SetUp() override { useListedChannels(); }
  void TearDown() override {
    for (CanHandle handle = 0; handle < 128; ++handle) canClose(handle);
  }
};

// A traffic-control queue discipline on an interface for the life of the object.
class TrafficControl {
 public:
  TrafficControl(const char* interface_name, const std::string& qdisc)
      : interface_name_(interface_name) {
    EXPECT_EQ(0, shell("tc qdisc add dev " + interface_name_ + " root " + qdisc));
  }
  ~TrafficControl() { shell("tc qdisc del dev " + interface_name_ + " root"); }
  TrafficControl(const TrafficControl&) = delete;
  TrafficControl& operator=(const TrafficControl&) = delete;

 private:
  std::string interface_name_;
};

#endif
