// Error frames and controller reports as the kernel delivers them (injected on vcan), and
// receive overruns.
#include <linux/can.h>
#include <linux/can/error.h>
#include <string.h>

#include "socketcan_vm_fixture.h"

namespace {

using ErrorFrames = SocketCanTest;

TEST_F(ErrorFrames, ABusErrorIsCanlibsErrorFrame) {
  const CanHandle handle = openOnBus(kVcan0);
  RawPeer peer("vcan0");
  // Each of these bus-level error classes must reach the reader as CANlib's error frame: flag
  // only, identifier 0, DLC 0.
  for (canid_t kind : {CAN_ERR_PROT, CAN_ERR_BUSERROR, CAN_ERR_ACK}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(peer.send(errorFrame(kind)));
    const ReadResult got = readFrameWithin(handle, 1000);
    ASSERT_EQ(canOK, got.status);
    EXPECT_EQ(static_cast<unsigned int>(canMSG_ERROR_FRAME), got.flags);
    EXPECT_EQ(0, got.id);
    EXPECT_EQ(0u, got.dlc);
    EXPECT_EQ(0xEE, got.data[0]);  // no data written
  }
}

TEST_F(ErrorFrames, ControllerReportsChangeWhatWritesAnswer) {
  const CanHandle handle = openOnBus(kVcan0);
  RawPeer peer("vcan0");
  uint8_t data[1] = {1};
  // Transmit-passive then bus-off. Reading takes in both reports without returning a frame, and a
  // write is then refused with canERR_HARDWARE until the restart report below lets writes and
  // canWriteSync succeed again.
  ASSERT_TRUE(peer.send(errorFrame(CAN_ERR_CRTL, CAN_ERR_CRTL_TX_PASSIVE)));
  ASSERT_TRUE(peer.send(errorFrame(CAN_ERR_BUSOFF)));
  // Reports are not frames; reading takes them in.
  EXPECT_EQ(canERR_NOMSG, readFrameWithin(handle, 300).status);
  EXPECT_EQ(canERR_HARDWARE, canWrite(handle, 0x1, data, 1, canMSG_STD));
  ASSERT_TRUE(peer.send(errorFrame(CAN_ERR_RESTARTED)));
  EXPECT_EQ(canERR_NOMSG, readFrameWithin(handle, 300).status);
  EXPECT_EQ(canOK, canWrite(handle, 0x1, data, 1, canMSG_STD));
  EXPECT_EQ(canOK, canWriteSync(handle, 1000));
}

TEST_F(ErrorFrames, ControllerOverflowMarksTheNextFrame) {
  const CanHandle handle = openOnBus(kVcan0);
  RawPeer peer("vcan0");
  // The overflow report is not returned itself. It marks only the frame after it with
  // canMSGERR_HW_OVERRUN, so 0x6 comes back with plain flags.
  ASSERT_TRUE(peer.send(errorFrame(CAN_ERR_CRTL, CAN_ERR_CRTL_RX_OVERFLOW)));
  ASSERT_TRUE(peer.send(dataFrame(0x5, {5})));
  ASSERT_TRUE(peer.send(dataFrame(0x6, {6})));
  const ReadResult first = readFrameWithin(handle, 1000);
  EXPECT_EQ(0x5, first.id);
  EXPECT_EQ(static_cast<unsigned int>(canMSG_STD | canMSGERR_HW_OVERRUN), first.flags);
  EXPECT_EQ(static_cast<unsigned int>(canMSG_STD), readFrameWithin(handle, 1000).flags);
}

TEST_F(ErrorFrames, ALossInTheSocketMarksTheFirstFrameAfterIt) {
  const CanHandle handle = openOnBus(kVcan0);
  RawPeer peer("vcan0");
  // Far more than the socket's receive buffer holds, with nobody reading.
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(peer.send(dataFrame(static_cast<canid_t>(i & 0x7FF), {1})));
  }
  // The kernel counts the loss at the first frame it queues after it.
  int queued = 0;
  ReadResult got;
  // Draining what was queued: none of these frames carries canMSGERR_SW_OVERRUN, because the drop
  // is reported with the first frame queued after it.
  while ((got = readFrame(handle)).status == canOK) {
    EXPECT_FALSE(got.flags & canMSGERR_SW_OVERRUN);
    ++queued;
  }
  // Fewer than 5000 arrived, which confirms some were lost.
  EXPECT_LT(queued, 5000);
  ASSERT_TRUE(peer.send(dataFrame(0x7, {7})));
  ASSERT_TRUE(peer.send(dataFrame(0x8, {8})));
  got = readFrameWithin(handle, 1000);
  EXPECT_EQ(0x7, got.id);
  // 0x7 is the first frame queued after the loss, so it carries the software-overrun flag. The
  // next frame, 0x8, has plain flags again.
  EXPECT_EQ(static_cast<unsigned int>(canMSG_STD | canMSGERR_SW_OVERRUN), got.flags);
  EXPECT_EQ(static_cast<unsigned int>(canMSG_STD), readFrameWithin(handle, 1000).flags);
}

}  // namespace
