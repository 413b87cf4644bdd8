// The control interface: armed faults, injected frames, the call log, reset.
#include "virtual_canlib_fixture.h"

namespace {

using ControlInterface = VirtualCanlibTest;

// The fault is armed for one matching call on any handle. The test checks that the faulted
// canWrite returns the armed status and has no side effect. The next write then goes through,
// because the count of 1 is used up.
TEST_F(ControlInterface, FaultFiresOnceWithoutDoingTheWork) {
  const CanHandle sender = openOnBus(0);
  const CanHandle receiver = openOnBus(1);
  // Arguments are the call's name, the status it returns, how many matching calls fail, and the
  // value that the call's first integer argument must match.
  ASSERT_EQ(canOK, vcanFailCall("canWrite", canERR_HARDWARE, 1, VCAN_ANY_HANDLE));
  EXPECT_EQ(canERR_HARDWARE, sendStandard(sender, 0x1, {}));
  EXPECT_EQ(0, vcanReceiveQueueLength(receiver)) << "a faulted write sends nothing";
  EXPECT_EQ(canOK, sendStandard(sender, 0x2, {}));
  EXPECT_EQ(0x2, readFrame(receiver).id);
}

TEST_F(ControlInterface, FaultForNCallsOnOneHandle) {
  const CanHandle first = openOnBus(0);
  const CanHandle second = openOnBus(1);
  // The count of 2 applies only to reads on `second`, so its next two reads fail and the third
  // succeeds.
  ASSERT_EQ(canOK, vcanFailCall("canRead", canERR_INTERNAL, 2, second));
  ASSERT_EQ(canOK, sendStandard(first, 0x1, {}));
  // `first` sent the frame itself, so it has nothing to read, and the armed fault does not touch
  // it.
  EXPECT_EQ(canERR_NOMSG, readFrame(first).status) << "the other handle is not faulted";
  EXPECT_EQ(canERR_INTERNAL, readFrame(second).status);
  EXPECT_EQ(canERR_INTERNAL, readFrame(second).status);
  // The frame was queued before the faults fired, and a faulted read does not consume it, so the
  // third read returns it.
  EXPECT_EQ(canOK, readFrame(second).status) << "the faulted reads left the frame queued";
}

TEST_F(ControlInterface, FaultsOnEveryCallThatHasAResult) {
  const CanHandle handle = openOnBus(0);
  const CanHandle receiver = openOnBus(1);

  // For canOpenChannel the match value is the channel number, not a handle.
  ASSERT_EQ(canOK, vcanFailCall("canOpenChannel", canERR_NOCHANNELS, 1, 1));
  // Opening channel 0 does not match, so the fault stays armed for the open of channel 1.
  EXPECT_GE(canOpenChannel(0, 0), 0) << "the fault is for channel 1";
  EXPECT_EQ(canERR_NOCHANNELS, canOpenChannel(1, 0));

  ASSERT_EQ(canOK, vcanFailCall("canSetBusParams", canERR_PARAM, 1, handle));
  EXPECT_EQ(canERR_PARAM, canSetBusParams(handle, canBITRATE_500K, 0, 0, 0, 0, 0));
  ASSERT_EQ(canOK, vcanFailCall("canBusOn", canERR_HARDWARE, 1, VCAN_ANY_HANDLE));
  EXPECT_EQ(canERR_HARDWARE, canBusOn(handle));
  ASSERT_EQ(canOK, vcanFailCall("canWriteSync", canERR_TIMEOUT, 1, VCAN_ANY_HANDLE));
  EXPECT_EQ(canERR_TIMEOUT, canWriteSync(handle, 1000));

  ASSERT_EQ(canOK, vcanFailCall("canClose", canERR_INTERNAL, 1, handle));
  EXPECT_EQ(canERR_INTERNAL, canClose(handle));
  // The send reaching the receiver shows the handle survived the faulted close.
  ASSERT_EQ(canOK, sendStandard(handle, 0x1, {})) << "a faulted close left the handle open";
  EXPECT_EQ(1, vcanReceiveQueueLength(receiver));

  // For canGetErrorText the match value is the error code being looked up.
  ASSERT_EQ(canOK, vcanFailCall("canGetErrorText", canERR_INTERNAL, 1, canERR_TIMEOUT));
  char text[16] = "before";
  EXPECT_EQ(canERR_INTERNAL, canGetErrorText(canERR_TIMEOUT, text, sizeof text));
  EXPECT_STREQ("before", text) << "a faulted call leaves the buffer alone";
  EXPECT_EQ(canOK, canGetErrorText(canERR_TIMEOUT, text, sizeof text));
  // The 16-byte buffer holds 15 characters plus the terminator, so the text is cut short at that
  // length.
  EXPECT_STREQ("Timeout occurre", text);
}

// Faults fire in the order they were armed, not by how exactly they match. The any-handle fault
// fires before the one naming this handle, each uses up its single count, and the third call
// succeeds.
TEST_F(ControlInterface, FirstArmedMatchingFaultFiresFirst) {
  const CanHandle handle = openOnBus(0);
  ASSERT_EQ(canOK, vcanFailCall("canBusOn", canERR_HARDWARE, 1, VCAN_ANY_HANDLE));
  ASSERT_EQ(canOK, vcanFailCall("canBusOn", canERR_DRIVER, 1, handle));
  EXPECT_EQ(canERR_HARDWARE, canBusOn(handle));
  EXPECT_EQ(canERR_DRIVER, canBusOn(handle));
  EXPECT_EQ(canOK, canBusOn(handle));
}

// Each of these is refused with canERR_PARAM: an unknown name, a null name, canInitializeLibrary,
// and a count of zero.
TEST_F(ControlInterface, ArmingRejectsWhatCannotFire) {
  EXPECT_EQ(canERR_PARAM, vcanFailCall("canFlyToTheMoon", canERR_PARAM, 1, VCAN_ANY_HANDLE));
  EXPECT_EQ(canERR_PARAM, vcanFailCall(nullptr, canERR_PARAM, 1, VCAN_ANY_HANDLE));
  EXPECT_EQ(canERR_PARAM, vcanFailCall("canInitializeLibrary", canERR_PARAM, 1, VCAN_ANY_HANDLE));
  EXPECT_EQ(canERR_PARAM, vcanFailCall("canWrite", canERR_PARAM, 0, VCAN_ANY_HANDLE));

  int armed = 0;
  // Handle 99 matches nothing, so the faults only fill the table until arming is refused. The
  // 10000 bound keeps the loop finite if the table never fills.
  while (vcanFailCall("canRead", canERR_INTERNAL, 1, 99) == canOK) {
    ASSERT_LT(++armed, 10000) << "the fault table never fills";
  }
  EXPECT_GT(armed, 0);
  vcanClearFaults();
  // Clearing frees every slot, so arming works again.
  EXPECT_EQ(canOK, vcanFailCall("canRead", canERR_INTERNAL, 1, 99)) << "cleared, room again";
}

TEST_F(ControlInterface, ClearedFaultsNoLongerFire) {
  const CanHandle handle = openOnBus(0);
  // The clear discards all five remaining calls of this fault, not just one.
  ASSERT_EQ(canOK, vcanFailCall("canBusOn", canERR_HARDWARE, 5, VCAN_ANY_HANDLE));
  vcanClearFaults();
  EXPECT_EQ(canOK, canBusOn(handle));
}

TEST_F(ControlInterface, InjectedFramesAreReadAsGiven) {
  const CanHandle handle = openOnBus(0);
  VcanFrame frame{};
  frame.id = 0x18FF1234;
  frame.flags = canMSG_EXT;
  frame.dlc = 2;
  frame.data[0] = 0xCA;
  frame.data[1] = 0xFE;
  // The frame goes straight into this handle's receive queue. The struct is reused below, and the
  // first read still returns these values, so the library copied the frame when it was injected.
  ASSERT_EQ(canOK, vcanInjectFrame(handle, &frame));
  frame.id = 0;
  frame.flags = canMSG_ERROR_FRAME;
  frame.dlc = 0;
  ASSERT_EQ(canOK, vcanInjectFrame(handle, &frame));
  EXPECT_EQ(canERR_PARAM, vcanInjectFrame(handle, nullptr));

  const ReadResult extended = readFrame(handle);
  ASSERT_EQ(canOK, extended.status);
  EXPECT_EQ(0x18FF1234, extended.id);
  EXPECT_EQ(static_cast<unsigned>(canMSG_EXT), extended.flags);
  EXPECT_EQ(2u, extended.dlc);
  EXPECT_EQ(0xCA, extended.data[0]);
  EXPECT_EQ(0xFE, extended.data[1]);
  // Bytes past dlc keep readFrame's fill value, so only dlc data bytes are copied out.
  EXPECT_EQ(ReadResult::kUntouched, extended.data[2]);
  EXPECT_EQ(static_cast<unsigned>(canMSG_ERROR_FRAME), readFrame(handle).flags);
}

TEST_F(ControlInterface, InjectingIntoAFullQueueMarksAnOverrun) {
  const CanHandle handle = openOnBus(0);
  VcanFrame frame{};
  frame.flags = canMSG_STD;
  // This injects capacity + 1 frames. Every injection reports canOK, but the queue keeps its
  // capacity and the overrun shows as a flag on the next frame read.
  for (int i = 0; i <= VCAN_RECEIVE_QUEUE_CAPACITY; ++i) {
    ASSERT_EQ(canOK, vcanInjectFrame(handle, &frame));
  }
  EXPECT_EQ(VCAN_RECEIVE_QUEUE_CAPACITY, vcanReceiveQueueLength(handle));
  EXPECT_NE(0u, readFrame(handle).flags & canMSGERR_SW_OVERRUN);
}

TEST_F(ControlInterface, CallLogRecordsEveryCallWithItsArguments) {
  const CanHandle sender = openOnBus(0);
  const CanHandle receiver = openOnBus(1);
  // The fixture's own opens were not logged, because recording is off until vcanRecordCalls(1).
  ASSERT_EQ(0, vcanCallCount()) << "not recording by default";

  vcanRecordCalls(1);
  canInitializeLibrary();
  const CanHandle opened = canOpenChannel(1, canOPEN_ACCEPT_VIRTUAL);
  canSetBusParams(opened, 250000, 1, 2, 3, 1, 0);
  canBusOn(opened);
  uint8_t payload[3] = {7, 8, 9};
  canWrite(sender, 0x321, payload, 3, canMSG_STD);
  canWriteSync(sender, 30);
  readFrame(receiver);
  readFrame(receiver);
  char text[10];
  canGetErrorText(canERR_NOMSG, text, sizeof text);
  canClose(opened);

  struct Expected {
    VcanCall call;
    int handle;
    std::vector<int64_t> args;
    int result;
  };
  // The handle field holds the call's first argument, which is the channel for canOpenChannel and
  // the error code for canGetErrorText. args holds the rest in order; for canWrite that is id, dlc
  // and flags followed by a 1. The result field of an open is the handle it returned. Of the two
  // reads, the first gets the frame and the second finds the queue empty.
  const Expected expected[] = {
      {VCAN_CALL_INITIALIZE_LIBRARY, 0, {}, 0},
      {VCAN_CALL_OPEN_CHANNEL, 1, {canOPEN_ACCEPT_VIRTUAL}, opened},
      {VCAN_CALL_SET_BUS_PARAMS, opened, {250000, 1, 2, 3, 1, 0}, canOK},
      {VCAN_CALL_BUS_ON, opened, {}, canOK},
      {VCAN_CALL_WRITE, sender, {0x321, 3, canMSG_STD, 1}, canOK},
      {VCAN_CALL_WRITE_SYNC, sender, {30}, canOK},
      {VCAN_CALL_READ, receiver, {}, canOK},
      {VCAN_CALL_READ, receiver, {}, canERR_NOMSG},
      {VCAN_CALL_GET_ERROR_TEXT, canERR_NOMSG, {10, 1}, canOK},
      {VCAN_CALL_CLOSE, opened, {}, canOK},
  };
  ASSERT_EQ(static_cast<int>(std::size(expected)), vcanCallCount());
  for (int i = 0; i < vcanCallCount(); ++i) {
    VcanCallRecord record;
    ASSERT_EQ(canOK, vcanCallAt(i, &record));
    EXPECT_EQ(expected[i].call, record.call) << "record " << i;
    EXPECT_EQ(expected[i].handle, record.handle) << "record " << i;
    EXPECT_EQ(expected[i].result, record.result) << "record " << i;
    for (size_t arg = 0; arg < expected[i].args.size(); ++arg) {
      EXPECT_EQ(expected[i].args[arg], record.args[arg]) << "record " << i << " arg " << arg;
    }
  }

  VcanCallRecord write, read;
  // Record 4 is the canWrite, with the frame it sent. Record 6 is the first read, which carries
  // the frame it returned.
  ASSERT_EQ(canOK, vcanCallAt(4, &write));
  EXPECT_EQ(0x321, write.frame.id);
  EXPECT_EQ(3u, write.frame.dlc);
  EXPECT_EQ(0, memcmp(payload, write.frame.data, 3));
  ASSERT_EQ(canOK, vcanCallAt(6, &read));
  EXPECT_EQ(0x321, read.frame.id);
  EXPECT_EQ(static_cast<unsigned>(canMSG_STD), read.frame.flags);
  EXPECT_EQ(0, memcmp(payload, read.frame.data, 3));

  VcanCallRecord unused;
  // Only indexes 0 to count - 1 are valid, and a null output pointer is refused.
  EXPECT_EQ(canERR_PARAM, vcanCallAt(-1, &unused));
  EXPECT_EQ(canERR_PARAM, vcanCallAt(vcanCallCount(), &unused));
  EXPECT_EQ(canERR_PARAM, vcanCallAt(0, nullptr));

  // Turning recording off also empties the log, and calls made afterwards are not recorded.
  vcanRecordCalls(0);
  EXPECT_EQ(0, vcanCallCount()) << "stopping empties the log";
  canBusOn(sender);
  EXPECT_EQ(0, vcanCallCount());
}

TEST_F(ControlInterface, CallLogKeepsTheFirstCallsWhenFull) {
  const CanHandle handle = openOnBus(0);
  vcanRecordCalls(1);
  canBusOn(handle);
  // This makes capacity + 11 calls in all. A full log drops the newest calls, so record 0 is still
  // the canBusOn.
  for (int i = 0; i < VCAN_CALL_LOG_CAPACITY + 10; ++i) readFrame(handle);
  EXPECT_EQ(VCAN_CALL_LOG_CAPACITY, vcanCallCount());
  VcanCallRecord first;
  ASSERT_EQ(canOK, vcanCallAt(0, &first));
  EXPECT_EQ(VCAN_CALL_BUS_ON, first.call);
}

TEST_F(ControlInterface, ResetStartsAFreshBus) {
  const CanHandle sender = openOnBus(0);
  const CanHandle receiver = openOnBus(1);
  ASSERT_EQ(canOK, sendStandard(sender, 0x1, {}));
  ASSERT_EQ(canOK, vcanFailCall("canBusOn", canERR_HARDWARE, 1, VCAN_ANY_HANDLE));
  vcanRecordCalls(1);
  // Handles, a queued frame, an armed fault, call recording and a raised channel count are all set
  // up here, so the checks below can show that vcanReset undoes each of them.
  ASSERT_EQ(canOK, vcanSetChannelCount(8));

  vcanReset();
  EXPECT_EQ(canERR_INVHANDLE, canClose(sender)) << "every handle closed";
  EXPECT_EQ(canERR_INVHANDLE, vcanReceiveQueueLength(receiver));
  EXPECT_EQ(0, vcanCallCount()) << "log emptied and off";
  // Channel 7 only existed while the count of 8 set above was in force.
  EXPECT_EQ(canERR_NOTFOUND, canOpenChannel(7, 0)) << "channel count back to the default";
  const CanHandle fresh = canOpenChannel(0, 0);
  // Handle numbers restart at 0 after the reset.
  EXPECT_EQ(0, fresh) << "handle numbers start again";
  EXPECT_EQ(canOK, canBusOn(fresh)) << "faults cleared";
  EXPECT_EQ(0, vcanReceiveQueueLength(fresh));
}

}  // namespace

namespace {

// With auto-acknowledge a lone node's frames go out at once and reach the handles that are on the
// bus (here the local echo); without it, or after a reset, they wait for a node on another channel.
TEST_F(ControlInterface, AutoAcknowledgeSendsWithoutASecondNode) {
  vcanSetAutoAcknowledge(1);
  const CanHandle sender = openOnBus(0);
  const CanHandle echo = openOnBus(0);
  ASSERT_EQ(canOK, sendStandard(sender, 0x21, {7}));
  // A timeout of 0 still succeeds, because with auto-acknowledge the frame already went out when
  // it was written.
  EXPECT_EQ(canOK, canWriteSync(sender, 0));
  EXPECT_EQ(0, vcanTransmitQueueLength(sender));
  const ReadResult heard = readFrame(echo);
  EXPECT_EQ(canOK, heard.status);
  EXPECT_EQ(0x21, heard.id);

  // This handle is opened but never put on the bus, so its write stays queued until canBusOn.
  const CanHandle off_bus = canOpenChannel(1, 0);
  ASSERT_EQ(canOK, sendStandard(off_bus, 0x22, {}));
  EXPECT_EQ(1, vcanTransmitQueueLength(off_bus)) << "a handle off the bus sends nothing";
  ASSERT_EQ(canOK, canBusOn(off_bus));
  EXPECT_EQ(0, vcanTransmitQueueLength(off_bus)) << "going on the bus sends what waited";

  // After this close, sender and echo are the only handles, both on channel 0.
  ASSERT_EQ(canOK, canClose(off_bus));

  vcanSetAutoAcknowledge(0);
  ASSERT_EQ(canOK, sendStandard(sender, 0x23, {}));
  // With auto-acknowledge off, nothing on another channel acknowledges the frame.
  EXPECT_EQ(canERR_TIMEOUT, canWriteSync(sender, 0)) << "no node on another channel";
  // After the reset a lone node's frame times out in the same way, so the reset also turned
  // auto-acknowledge off.
  vcanReset();
  canInitializeLibrary();
  const CanHandle alone = openOnBus(0);
  ASSERT_EQ(canOK, sendStandard(alone, 0x24, {}));
  EXPECT_EQ(canERR_TIMEOUT, canWriteSync(alone, 0)) << "a reset turns it off";
}

}  // namespace
