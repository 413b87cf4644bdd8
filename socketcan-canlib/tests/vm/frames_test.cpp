// Frames over the emulated Kvaser cards and vcan: what arrives, own echoes, canWriteSync and a
// full transmit queue.
#include <linux/can.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "socketcan_vm_fixture.h"

namespace {

using Frames = SocketCanTest;

TEST_F(Frames, CrossTheBusBetweenTheCards) {
  const CanHandle sender = openOnBus(kCan0);
  const CanHandle receiver = openOnBus(kCan1);
  struct Case {
    const char* what;
    long id;
    unsigned int dlc;
    unsigned int flag;
  };
  const Case cases[] = {
      {"standard", 0x7FF, 8, canMSG_STD},
      {"extended", 0x1FFFFFFF, 3, canMSG_EXT},
      {"extended with a small id", 0x12, 1, canMSG_EXT},
      {"no data", 0x100, 0, canMSG_STD},
      // No remote request here: after one, QEMU's SJA1000 emulation delivers the next frame with
      // identifier 0 and no data. The vcan test below covers them.
  };
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(canOK, canWrite(sender, c.id, data, c.dlc, c.flag));
    EXPECT_EQ(canOK, canWriteSync(sender, 2000));
    const ReadResult got = readFrameWithin(receiver, 2000);
    ASSERT_EQ(canOK, got.status);
    EXPECT_EQ(c.id, got.id);
    EXPECT_EQ(c.dlc, got.dlc);
    EXPECT_EQ(c.flag, got.flags);
    for (unsigned int i = 0; i < 8; ++i) {
      EXPECT_EQ(i < c.dlc ? data[i] : 0xEE, got.data[i]) << "byte " << i;
    }
    // The sender never reads its own frame back.
    EXPECT_EQ(canERR_NOMSG, readFrame(sender).status);
  }
}

TEST_F(Frames, OtherHandlesOnTheSameInterfaceSeeThemAsCanlibsLocalEcho) {
  const CanHandle sender = openOnBus(kVcan0);
  const CanHandle neighbour = openOnBus(kVcan0);
  RawPeer peer("vcan0");
  uint8_t data[2] = {0x11, 0x22};
  ASSERT_EQ(canOK, canWrite(sender, 0x42, data, 2, canMSG_STD));
  EXPECT_EQ(canOK, canWriteSync(sender, 1000));
  const ReadResult got = readFrameWithin(neighbour, 1000);
  ASSERT_EQ(canOK, got.status);
  EXPECT_EQ(0x42, got.id);
  EXPECT_EQ(canERR_NOMSG, readFrame(sender).status);
  can_frame frame;
  EXPECT_TRUE(peer.receive(&frame, 1000));
  // And a frame from another program arrives at both handles.
  ASSERT_TRUE(peer.send(dataFrame(0x43 | CAN_EFF_FLAG, {9})));
  EXPECT_EQ(0x43, readFrameWithin(sender, 1000).id);
  const ReadResult extended = readFrameWithin(neighbour, 1000);
  EXPECT_EQ(0x43, extended.id);
  EXPECT_EQ(static_cast<unsigned int>(canMSG_EXT), extended.flags);
  // A remote request carries its DLC and no data.
  ASSERT_EQ(canOK, canWrite(sender, 0x44, nullptr, 4, canMSG_STD | canMSG_RTR));
  const ReadResult remote = readFrameWithin(neighbour, 1000);
  EXPECT_EQ(0x44, remote.id);
  EXPECT_EQ(4u, remote.dlc);
  EXPECT_EQ(static_cast<unsigned int>(canMSG_STD | canMSG_RTR), remote.flags);
  EXPECT_EQ(0xEE, remote.data[0]);
  ASSERT_TRUE(peer.receive(&frame, 1000));
  EXPECT_EQ(0x44u | CAN_RTR_FLAG, frame.can_id);
  EXPECT_EQ(4, frame.len);
}

TEST_F(Frames, FramesBeforeBusOnAreNotRead) {
  const CanHandle handle = canOpenChannel(kVcan0, 0);
  ASSERT_GE(handle, 0);
  RawPeer peer("vcan0");
  ASSERT_TRUE(peer.send(dataFrame(0x1, {1})));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(canOK, canBusOn(handle));
  EXPECT_EQ(canERR_NOMSG, readFrame(handle).status);
  ASSERT_TRUE(peer.send(dataFrame(0x2, {2})));
  EXPECT_EQ(0x2, readFrameWithin(handle, 1000).id);
}

TEST_F(Frames, TimeStampsAreMilliseconds) {
  const CanHandle handle = openOnBus(kVcan0);
  RawPeer peer("vcan0");
  ASSERT_TRUE(peer.send(dataFrame(0x1, {})));
  const ReadResult first = readFrameWithin(handle, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(peer.send(dataFrame(0x2, {})));
  const ReadResult second = readFrameWithin(handle, 1000);
  ASSERT_EQ(canOK, second.status);
  EXPECT_GE(second.time - first.time, 250u);
  EXPECT_LE(second.time - first.time, 2000u);
}

TEST_F(Frames, WriteSyncWaitsForTheTransmissionAndTimesOutWhileTheQueueIsHeld) {
  const CanHandle sender = openOnBus(kCan0);
  const CanHandle receiver = openOnBus(kCan1);
  // A traffic-control delay holds every frame in can0's queue for 400 ms before the card sends.
  TrafficControl held("can0", "netem delay 400ms");
  uint8_t data[1] = {1};
  ASSERT_EQ(canOK, canWrite(sender, 0x10, data, 1, canMSG_STD));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(canERR_TIMEOUT, canWriteSync(sender, 30));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(30));
  EXPECT_EQ(canERR_NOMSG, readFrame(receiver).status);  // really not sent yet
  EXPECT_EQ(canOK, canWriteSync(sender, 3000));
  // It has left: the other card has it.
  const ReadResult got = readFrameWithin(receiver, 500);
  EXPECT_EQ(canOK, got.status);
  EXPECT_EQ(0x10, got.id) << "flags " << got.flags;
  EXPECT_EQ(canOK, canWriteSync(sender, 0));  // nothing left in flight
}

TEST_F(Frames, WriteSyncKeepsTheFramesItReadsPastForCanRead) {
  const CanHandle handle = openOnBus(kCan0);
  RawPeer peer("can1");
  TrafficControl held("can0", "netem delay 200ms");
  uint8_t data[1] = {1};
  ASSERT_EQ(canOK, canWrite(handle, 0x10, data, 1, canMSG_STD));
  for (canid_t id = 0x20; id < 0x25; ++id) ASSERT_TRUE(peer.send(dataFrame(id, {})));
  EXPECT_EQ(canOK, canWriteSync(handle, 3000));
  for (long id = 0x20; id < 0x25; ++id) EXPECT_EQ(id, readFrame(handle).id);
  EXPECT_EQ(canERR_NOMSG, readFrame(handle).status);
}

TEST_F(Frames, AFullTransmitQueueIsReportedNotDropped) {
  const CanHandle sender = openOnBus(kCan0);
  RawPeer peer("can1");
  // A queue of 4 frames, held for 300 ms: the fifth write cannot be queued.
  TrafficControl held("can0", "netem delay 300ms limit 4");
  uint8_t data[1] = {0};
  int accepted = 0;
  canStatus status = canOK;
  for (int i = 0; i < 20 && status == canOK; ++i) {
    data[0] = static_cast<uint8_t>(i);
    status = canWrite(sender, 0x30, data, 1, canMSG_STD);
    if (status == canOK) ++accepted;
  }
  EXPECT_EQ(canERR_TXBUFOFL, status);
  EXPECT_GE(accepted, 1);
  EXPECT_EQ(canOK, canWriteSync(sender, 3000));
  // Every accepted frame went out, and only those.
  int arrived = 0;
  can_frame frame;
  while (peer.receive(&frame, 500)) ++arrived;
  EXPECT_EQ(accepted, arrived);
}

TEST_F(Frames, WriteRejections) {
  const CanHandle handle = openOnBus(kVcan0);
  uint8_t data[8] = {};
  EXPECT_EQ(canERR_PARAM, canWrite(handle, 0x800, data, 1, canMSG_STD));
  EXPECT_EQ(canERR_PARAM, canWrite(handle, 0x20000000, data, 1, canMSG_EXT));
  EXPECT_EQ(canERR_PARAM, canWrite(handle, 0x1, data, 9, canMSG_STD));
  EXPECT_EQ(canERR_PARAM, canWrite(handle, 0x1, nullptr, 1, canMSG_STD));
  EXPECT_EQ(canOK, canWriteSync(handle, 0));  // nothing was sent
  // A large-DLC handle sends DLC 9 to 15 as 8 bytes, and its reader sees the DLC.
  const CanHandle large = canOpenChannel(kVcan0, canOPEN_ACCEPT_LARGE_DLC);
  ASSERT_EQ(canOK, canBusOn(large));
  EXPECT_EQ(canOK, canWrite(large, 0x1, data, 12, canMSG_STD));
  EXPECT_EQ(canOK, canWriteSync(large, 1000));
}

}  // namespace
