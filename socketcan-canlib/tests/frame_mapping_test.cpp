// CANlib frames to can_frame and back: ids, type flags, remote requests, long DLCs, error frames.
#include "frame_mapping.h"

#include <gtest/gtest.h>
#include <linux/can/error.h>
#include <string.h>

namespace {

using socketcan::CanlibFrame;
using socketcan::ControllerReport;
using socketcan::Received;

// Runs the same argument check a write does, then converts. The EXPECT makes a case whose
// arguments are rejected fail here instead of silently mapping an unchecked FrameToWrite.
can_frame checkedFrame(long id, unsigned int dlc, unsigned int flag, int open_flags,
                       const void* data) {
  canlib_common::FrameToWrite checked;
  EXPECT_EQ(canOK, canlib_common::checkWriteArguments(id, data, dlc, flag, open_flags, &checked));
  return socketcan::socketFrameFor(checked, data);
}

TEST(FrameMapping, WrittenFrames) {
  struct Case {
    const char* what;
    long id;
    unsigned int dlc;
    unsigned int flag;
    int open_flags;
    canid_t can_id;
    unsigned int len;
    unsigned int len8_dlc;
    unsigned int data_bytes;
  };
  // canMSG_EXT sets CAN_EFF_FLAG even for small ids. A remote request keeps its DLC in len but
  // copies no data. DLC 15 on a large-DLC handle becomes len 8 with len8_dlc 15, and data_bytes is
  // how many bytes must be copied.
  const Case cases[] = {
      {"standard", 0x7FF, 3, canMSG_STD, 0, 0x7FF, 3, 0, 3},
      {"no type flag is standard", 0x123, 8, 0, 0, 0x123, 8, 0, 8},
      {"extended", 0x1FFFFFFF, 8, canMSG_EXT, 0, 0x1FFFFFFF | CAN_EFF_FLAG, 8, 0, 8},
      {"small extended id stays extended", 0x5, 1, canMSG_EXT, 0, 0x5 | CAN_EFF_FLAG, 1, 0, 1},
      {"remote request", 0x10, 4, canMSG_STD | canMSG_RTR, 0, 0x10 | CAN_RTR_FLAG, 4, 0, 0},
      {"extended remote", 0x10, 2, canMSG_EXT | canMSG_RTR, 0, 0x10 | CAN_EFF_FLAG | CAN_RTR_FLAG,
       2, 0, 0},
      {"dlc 15 on a large-DLC handle", 0x10, 15, canMSG_STD, canOPEN_ACCEPT_LARGE_DLC, 0x10, 8, 15,
       8},
      {"empty", 0x10, 0, canMSG_STD, 0, 0x10, 0, 0, 0},
  };
  // Eight bytes are enough even for DLC 15, since a frame carries at most 8.
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const can_frame frame = checkedFrame(c.id, c.dlc, c.flag, c.open_flags, data);
    EXPECT_EQ(c.can_id, frame.can_id);
    EXPECT_EQ(c.len, frame.len);
    EXPECT_EQ(c.len8_dlc, frame.len8_dlc);
    // The expected buffer starts zeroed, so bytes past data_bytes must be 0 in the frame. Example:
    // the remote request with DLC 4 expects all 8 bytes to be 0.
    uint8_t expected[8] = {};
    memcpy(expected, data, c.data_bytes);
    EXPECT_EQ(0, memcmp(expected, frame.data, 8));
  }
}

TEST(FrameMapping, ReceivedFrames) {
  struct Case {
    const char* what;
    canid_t can_id;
    uint8_t len;
    uint8_t len8_dlc;
    long id;
    unsigned int dlc;
    unsigned int flags;
    bool data_copied;
  };
  // CAN_EFF_FLAG alone decides canMSG_EXT, whatever the id's size. len8_dlc becomes the DLC only
  // when len is 8: with len8_dlc 12, len 8 reads as DLC 12 and len 5 reads as DLC 5.
  const Case cases[] = {
      {"standard", 0x7FF, 2, 0, 0x7FF, 2, canMSG_STD, true},
      {"extended", 0x1FFFFFFF | CAN_EFF_FLAG, 8, 0, 0x1FFFFFFF, 8, canMSG_EXT, true},
      {"extended id below 0x800", 0x7 | CAN_EFF_FLAG, 2, 0, 0x7, 2, canMSG_EXT, true},
      {"remote request", 0x55 | CAN_RTR_FLAG, 6, 0, 0x55, 6, canMSG_STD | canMSG_RTR, false},
      {"dlc 12 as 8 bytes", 0x10, 8, 12, 0x10, 12, canMSG_STD, true},
      {"len8_dlc ignored below 8 bytes", 0x10, 5, 12, 0x10, 5, canMSG_STD, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    can_frame frame = {};
    frame.can_id = c.can_id;
    frame.len = c.len;
    frame.len8_dlc = c.len8_dlc;
    // Filling with 0xA0 + i means out.data[1] equal to 0xA1 proves the bytes were copied, while 0
    // shows a remote request's data was left out.
    for (int i = 0; i < 8; ++i) frame.data[i] = static_cast<uint8_t>(0xA0 + i);
    CanlibFrame out;
    ControllerReport report = {};
    ASSERT_EQ(Received::kFrame, socketcan::canlibFrameFor(frame, &out, &report));
    EXPECT_EQ(c.id, out.id);
    EXPECT_EQ(c.dlc, out.dlc);
    EXPECT_EQ(c.flags, out.flags);
    EXPECT_EQ(c.data_copied ? 0xA1 : 0, out.data[1]);
  }
}

TEST(FrameMapping, ErrorFramesAndControllerReports) {
  struct Case {
    const char* what;
    canid_t classes;
    uint8_t controller;  // data[1]
    Received kind;
    bool bus_off;
    bool restarted;
    bool back_to_active;
    bool rx_overflow;
  };
  // The class bits go in can_id and the controller detail in data[1]. Protocol, bus and
  // acknowledge errors become frames, while bus-off, restart and controller states become reports
  // only. A bus error together with bus-off is still a frame, yet it also sets bus_off in the
  // report.
  const Case cases[] = {
      {"protocol violation", CAN_ERR_PROT, 0, Received::kFrame, false, false, false, false},
      {"bus error", CAN_ERR_BUSERROR, 0, Received::kFrame, false, false, false, false},
      {"no acknowledge", CAN_ERR_ACK, 0, Received::kFrame, false, false, false, false},
      {"bus-off", CAN_ERR_BUSOFF, 0, Received::kStateReport, true, false, false, false},
      {"restarted", CAN_ERR_RESTARTED, 0, Received::kStateReport, false, true, false, false},
      {"error passive", CAN_ERR_CRTL, CAN_ERR_CRTL_RX_PASSIVE, Received::kStateReport, false, false,
       false, false},
      {"back to active", CAN_ERR_CRTL, CAN_ERR_CRTL_ACTIVE, Received::kStateReport, false, false,
       true, false},
      {"receive overflow", CAN_ERR_CRTL, CAN_ERR_CRTL_RX_OVERFLOW, Received::kStateReport, false,
       false, false, true},
      {"bus error while going bus-off", CAN_ERR_BUSERROR | CAN_ERR_BUSOFF, 0, Received::kFrame,
       true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    can_frame frame = {};
    frame.can_id = CAN_ERR_FLAG | c.classes;
    frame.len = CAN_ERR_DLC;
    frame.data[1] = c.controller;
    // 0xFF in data[2] lets the check below show that the error frame's bytes are not copied.
    frame.data[2] = 0xFF;
    CanlibFrame out;
    ControllerReport report = {};
    EXPECT_EQ(c.kind, socketcan::canlibFrameFor(frame, &out, &report));
    // "error passive" sets none of these four fields, while still counting as a report rather than
    // a frame.
    EXPECT_EQ(c.bus_off, report.bus_off);
    EXPECT_EQ(c.restarted, report.restarted);
    EXPECT_EQ(c.back_to_active, report.back_to_active);
    EXPECT_EQ(c.rx_overflow, report.rx_overflow);
    if (c.kind == Received::kFrame) {
      // CANlib's error frame: the flag alone, identifier 0, no data.
      EXPECT_EQ(static_cast<unsigned int>(canMSG_ERROR_FRAME), out.flags);
      EXPECT_EQ(0, out.id);
      EXPECT_EQ(0u, out.dlc);
      EXPECT_EQ(0, out.data[2]);
    }
  }
}

}  // namespace
