// Which interface a channel is, and what canOpenChannel's flags do.
#include <linux/can.h>

#include "socketcan_vm_fixture.h"

namespace {

using Channels = SocketCanTest;

TEST_F(Channels, WithoutTheVariableTheCanInterfacesCountInIndexOrder) {
  unsetenv("VELMORA_SOCKETCAN_INTERFACES");
  canInitializeLibrary();
  // The guest's CAN interfaces in index order: the two cards, then the vcans made later.
  const std::string order = shellOutput("ip -o link show | awk -F': ' '/link\\/can/ {print $2}'");
  ASSERT_EQ("can0\ncan1\nvcan0\nvcan1\n", order);
  EXPECT_EQ(canERR_NOTFOUND, canOpenChannel(4, 0));
  // Channel 1 is can1: a frame written there arrives at a peer on can0, across the bus.
  const CanHandle handle = openOnBus(1);
  RawPeer peer("can0");
  uint8_t data[2] = {0xAB, 0xCD};
  ASSERT_EQ(canOK, canWrite(handle, 0x321, data, 2, canMSG_STD));
  can_frame frame;
  ASSERT_TRUE(peer.receive(&frame, 2000));
  EXPECT_EQ(0x321u, frame.can_id);
}

TEST_F(Channels, TheVariableNamesThemInItsOrder) {
  setenv("VELMORA_SOCKETCAN_INTERFACES", "vcan1,can0", 1);
  canInitializeLibrary();
  EXPECT_EQ(canERR_NOTFOUND, canOpenChannel(2, 0));
  const CanHandle handle = openOnBus(0);
  RawPeer peer("vcan1");
  uint8_t data[1] = {7};
  ASSERT_EQ(canOK, canWrite(handle, 0x55, data, 1, canMSG_STD));
  can_frame frame;
  ASSERT_TRUE(peer.receive(&frame, 1000));
  EXPECT_EQ(0x55u, frame.can_id);

  for (const char* listed : {"nosuch0", "lo", "can0,,can1"}) {
    SCOPED_TRACE(listed);
    setenv("VELMORA_SOCKETCAN_INTERFACES", listed, 1);
    canInitializeLibrary();
    EXPECT_EQ(canERR_NOTFOUND, canOpenChannel(0, 0));
  }
}

TEST_F(Channels, OpenFlags) {
  EXPECT_EQ(canERR_PARAM, canOpenChannel(kVcan0, 0x1));
  EXPECT_EQ(canERR_PARAM, canOpenChannel(kVcan0, 0x10000));
  const CanHandle exclusive = canOpenChannel(kVcan0, canOPEN_EXCLUSIVE);
  ASSERT_GE(exclusive, 0);
  EXPECT_EQ(canERR_NOCHANNELS, canOpenChannel(kVcan0, 0));
  EXPECT_EQ(canERR_NOCHANNELS, canOpenChannel(kVcan0, canOPEN_EXCLUSIVE));
  const CanHandle overriding = canOpenChannel(kVcan0, canOPEN_OVERRIDE_EXCLUSIVE);
  EXPECT_GE(overriding, 0);
  EXPECT_GE(canOpenChannel(kVcan1, canOPEN_EXCLUSIVE), 0);  // another channel is not affected
  ASSERT_EQ(canOK, canClose(exclusive));
  EXPECT_EQ(canERR_INVHANDLE, canClose(exclusive));
  EXPECT_EQ(canERR_INVHANDLE, canBusOn(exclusive));
  EXPECT_GE(canOpenChannel(kVcan0, 0), 0);
}

TEST_F(Channels, RunningOutOfHandles) {
  int opened = 0;
  CanHandle handle;
  while ((handle = canOpenChannel(kVcan0, 0)) >= 0) ++opened;
  EXPECT_EQ(canERR_NOHANDLES, handle);
  EXPECT_EQ(128, opened);
}

}  // namespace
