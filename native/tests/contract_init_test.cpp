// _init: opening a channel, configuring it, putting it on the bus and recording the handle.
#include "canlib.h"
#include "contract_fixture.h"

namespace {

using fakejni::VmFailure;

// _init(channel, bitrate), and whether _handle then holds the opened handle.
struct InitCase : ContractCase<InitCase> {
  using ContractCase::ContractCase;

  // Passed to _init as is. Channel 7 does not exist here because SetUp limits the virtual CANlib
  // to its default channel count, so the rows expect canOpenChannel to return -3.
  jint channel = 0;
  // Bits per second, or one of CANlib's predefined codes. In the table, -100 is refused by
  // canSetBusParams with -1, "Error in parameter".
  jint bitrate = 0;
  // True when _handle must be written exactly once, with the first opened handle; false when it
  // must not be written at all. It also says whether that handle must still be open after the
  // call.
  bool handleRecorded = false;

  InitCase& withChannel(jint channelNumber) {
    channel = channelNumber;
    return *this;
  }
  InitCase& withBitrate(jint bitsPerSecondOrCode) {
    bitrate = bitsPerSecondOrCode;
    return *this;
  }
  InitCase& withHandleRecorded(bool recorded) {
    handleRecorded = recorded;
    return *this;
  }
};

// {open} becomes whatever the first recorded canOpenChannel returned, so rows need not know the
// value. A true result tracks the field write, not the absence of an exception: the bus-on failure
// rows return true with an exception pending, and their error text lookup comes only after
// SetIntField. When GetObjectClass or GetFieldID returns null, the channel is closed and no
// ThrowNew follows.
const InitCase kInitCases[] = {
    InitCase("Success").withChannel(0).withBitrate(500000).withHandleRecorded(true).expecting(
        Outcome::returning(true).afterCalls(
            {"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
             "canSetBusParams({open}, 500000, 0, 0, 0, 0, 0) -> 0", "canBusOn({open}) -> 0",
             "GetObjectClass(velmora)",
             "GetFieldID(com/tessivar/bms/can/kvaser/Velmora, \"_handle\", \"I\")",
             "SetIntField(velmora, _handle, {open})"})),

    // The error text is CANlib's text for status 0, not for the open's own status.
    InitCase("ChannelCannotBeOpened")
        .withChannel(7)
        .withBitrate(500000)
        .withHandleRecorded(false)
        .expecting(
            Outcome::returning(false)
                .withException("java/lang/Exception", "Cannot open CAN channel 7: No error")
                .afterCalls(
                    {"canInitializeLibrary()", "canOpenChannel(7, 0x40) -> -3",
                     "canGetErrorText(0, buf, 100) -> 0", "FindClass(\"java/lang/Exception\")",
                     "ThrowNew(java/lang/Exception, \"Cannot open CAN channel 7: No error\")"})),

    // The handle is never recorded, so the channel is closed here or by nobody.
    InitCase("BitrateRejectedClosesTheChannel")
        .withChannel(0)
        .withBitrate(-100)
        .withHandleRecorded(false)
        .expecting(Outcome::returning(false)
                       .withException("java/lang/Exception",
                                      "canSetBusParams failed, stat=-1: Error in parameter")
                       .afterCalls({"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
                                    "canSetBusParams({open}, -100, 0, 0, 0, 0, 0) -> -1",
                                    "canClose({open}) -> 0", "canGetErrorText(-1, buf, 100) -> 0",
                                    "FindClass(\"java/lang/Exception\")",
                                    "ThrowNew(java/lang/Exception, \"canSetBusParams failed, "
                                    "stat=-1: Error in parameter\")"})),

    // The handle is recorded first, so the caller can still close the channel.
    InitCase("BusOnFailsAfterRecordingTheHandle")
        .withChannel(0)
        .withBitrate(500000)
        .withCanlibFaults({{"canBusOn", canERR_HARDWARE}})
        .withHandleRecorded(true)
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception",
                               "canBusOn failed, stat=-15: A hardware error was detected")
                .afterCalls({"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
                             "canSetBusParams({open}, 500000, 0, 0, 0, 0, 0) -> 0",
                             "canBusOn({open}) -> -15", "GetObjectClass(velmora)",
                             "GetFieldID(com/tessivar/bms/can/kvaser/Velmora, \"_handle\", \"I\")",
                             "SetIntField(velmora, _handle, {open})",
                             "canGetErrorText(-15, buf, 100) -> 0",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"canBusOn failed, stat=-15: A "
                             "hardware error was detected\")"})),

    InitCase("BusOnFailsWithoutErrorText")
        .withChannel(0)
        .withBitrate(500000)
        .withCanlibFaults(
            {{"canBusOn", canERR_HARDWARE}, {"canGetErrorText", canERR_PARAM, canERR_HARDWARE}})
        .withHandleRecorded(true)
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception",
                               "canBusOn failed, stat=-15: unknown CANlib status -15")
                .afterCalls({"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
                             "canSetBusParams({open}, 500000, 0, 0, 0, 0, 0) -> 0",
                             "canBusOn({open}) -> -15", "GetObjectClass(velmora)",
                             "GetFieldID(com/tessivar/bms/can/kvaser/Velmora, \"_handle\", \"I\")",
                             "SetIntField(velmora, _handle, {open})",
                             "canGetErrorText(-15, buf, 100) -> -1",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"canBusOn failed, stat=-15: unknown "
                             "CANlib status -15\")"})),

    // Nowhere to record the handle: close the channel, leave the VM's error as it is.
    InitCase("ClassWithoutHandleField")
        .withChannel(0)
        .withBitrate(500000)
        .withVmFailures({VmFailure::GetFieldID})
        .withHandleRecorded(false)
        .expecting(
            Outcome::returning(false)
                .withException("java/lang/NoSuchFieldError", "_handle")
                .afterCalls(
                    {"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
                     "canSetBusParams({open}, 500000, 0, 0, 0, 0, 0) -> 0", "canBusOn({open}) -> 0",
                     "GetObjectClass(velmora)",
                     "GetFieldID(com/tessivar/bms/can/kvaser/Velmora, \"_handle\", \"I\") -> null",
                     "canClose({open}) -> 0"})),

    // One exception only: the VM's error is pending, so the bus-on failure is not raised.
    InitCase("BusOnFailsOnClassWithoutHandleField")
        .withChannel(0)
        .withBitrate(500000)
        .withCanlibFaults({{"canBusOn", canERR_HARDWARE}})
        .withVmFailures({VmFailure::GetFieldID})
        .withHandleRecorded(false)
        .expecting(
            Outcome::returning(false)
                .withException("java/lang/NoSuchFieldError", "_handle")
                .afterCalls(
                    {"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
                     "canSetBusParams({open}, 500000, 0, 0, 0, 0, 0) -> 0",
                     "canBusOn({open}) -> -15", "GetObjectClass(velmora)",
                     "GetFieldID(com/tessivar/bms/can/kvaser/Velmora, \"_handle\", \"I\") -> null",
                     "canClose({open}) -> 0"})),

    InitCase("ObjectClassUnavailable")
        .withChannel(0)
        .withBitrate(500000)
        .withVmFailures({VmFailure::GetObjectClass})
        .withHandleRecorded(false)
        .expecting(Outcome::returning(false)
                       .withException("java/lang/OutOfMemoryError", "no room for a local reference")
                       .afterCalls({"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
                                    "canSetBusParams({open}, 500000, 0, 0, 0, 0, 0) -> 0",
                                    "canBusOn({open}) -> 0", "GetObjectClass(velmora) -> null",
                                    "canClose({open}) -> 0"})),

    // No exception class: the VM's NoClassDefFoundError is what the caller gets.
    InitCase("ExceptionClassUnavailable")
        .withChannel(7)
        .withBitrate(500000)
        .withVmFailures({VmFailure::FindClass})
        .withHandleRecorded(false)
        .expecting(Outcome::returning(false)
                       .withException("java/lang/NoClassDefFoundError", "java/lang/Exception")
                       .afterCalls({"canInitializeLibrary()", "canOpenChannel(7, 0x40) -> -3",
                                    "canGetErrorText(0, buf, 100) -> 0",
                                    "FindClass(\"java/lang/Exception\") -> null"})),
};

// Runs every kInitCases row on a fresh InitContract fixture, with nothing open beforehand.
class InitPaths : public InitContract, public testing::WithParamInterface<InitCase> {};

TEST_P(InitPaths, CallsResultAndException) {
  const InitCase& c = GetParam();
  // Armed after SetUp, so the faults hit only calls made by _init.
  arm(c.canlibFaults);
  inject(c.vmFailures);

  const jboolean result = velmora_.init(jni_.env(), jni_.velmora(), c.channel, c.bitrate);

  // Compares the returned jboolean, the pending exception and the whole call sequence with the
  // row.
  expectOutcome(result, c.outcome);
  if (c.handleRecorded) {
    EXPECT_EQ(jni_.handleFieldWrites(), 1);
    // The field must hold the exact handle from the call log, not merely some non-negative value.
    EXPECT_EQ(jni_.handleField(), openedHandle(0));
  } else {
    EXPECT_EQ(jni_.handleFieldWrites(), 0);
  }
  // A channel stays open exactly when its handle reached the caller.
  const int opened = openedHandle(0);
  // A failed open (-3 for channel 7) leaves no channel to check.
  if (opened >= 0) {
    // A non-negative receive queue length is read as a handle that is still open. So a recorded
    // handle must survive the call, and any other handle must have been closed by _init.
    EXPECT_EQ(vcanReceiveQueueLength(opened) >= 0, c.handleRecorded) << "handle " << opened;
  }
}

INSTANTIATE_TEST_SUITE_P(Init, InitPaths, testing::ValuesIn(kInitCases), caseName<InitCase>);

// The Java bit rate reaches CANlib unchanged, CANlib's negative predefined codes included.
class InitBitrates : public InitContract, public testing::WithParamInterface<jint> {};

TEST_P(InitBitrates, PassedUnchangedWithZeroTiming) {
  const jint bitrate = GetParam();
  // Channel 1, and every listed rate must be accepted by the virtual CANlib without an exception.
  EXPECT_EQ(velmora_.init(jni_.env(), jni_.velmora(), 1, bitrate), JNI_TRUE);
  EXPECT_FALSE(jni_.exceptionPending()) << jni_.pendingExceptionMessage();
  // std::to_string of the long value gives the decimal text the call log uses, minus sign included
  // for the predefined codes.
  const std::string expected = "canSetBusParams({open}, " +
                               std::to_string(static_cast<long>(bitrate)) + ", 0, 0, 0, 0, 0) -> 0";
  // Only this one line is checked, as a substring of the whole sequence after {open} is filled in.
  EXPECT_NE(callSequence().find(expectedSequence({expected})), std::string::npos) << callSequence();
}

// Three plain rates in bits per second, then four of CANlib's predefined bit rate constants.
INSTANTIATE_TEST_SUITE_P(Init, InitBitrates,
                         testing::Values(1000000, 125000, 10000, canBITRATE_1M, canBITRATE_500K,
                                         canBITRATE_83K, canBITRATE_10K));

// Every _init initialises CANlib and opens a new handle; the last one is what _handle holds.
TEST_F(InitContract, SecondInitOpensAnotherHandleAndOverwritesTheField) {
  // Both calls use channel 0. The second open must succeed while the first handle is still open,
  // since the expected list has no canClose.
  ASSERT_EQ(velmora_.init(jni_.env(), jni_.velmora(), 0, 500000), JNI_TRUE);
  ASSERT_EQ(velmora_.init(jni_.env(), jni_.velmora(), 0, 250000), JNI_TRUE);

  EXPECT_FALSE(jni_.exceptionPending()) << jni_.pendingExceptionMessage();
  // A second _init gets a distinct handle rather than reusing the first.
  EXPECT_NE(openedHandle(0), openedHandle(1));
  // Two writes; the last one wins, so the field ends on {open2}.
  EXPECT_EQ(jni_.handleFieldWrites(), 2);
  EXPECT_EQ(jni_.handleField(), openedHandle(1));
  // canInitializeLibrary is expected again before the second open, not only once per fixture.
  EXPECT_EQ(callSequence(),
            expectedSequence({"canInitializeLibrary()", "canOpenChannel(0, 0x40) -> {open}",
                              "canSetBusParams({open}, 500000, 0, 0, 0, 0, 0) -> 0",
                              "canBusOn({open}) -> 0", "GetObjectClass(velmora)",
                              "GetFieldID(com/tessivar/bms/can/kvaser/Velmora, \"_handle\", \"I\")",
                              "SetIntField(velmora, _handle, {open})", "canInitializeLibrary()",
                              "canOpenChannel(0, 0x40) -> {open2}",
                              "canSetBusParams({open2}, 250000, 0, 0, 0, 0, 0) -> 0",
                              "canBusOn({open2}) -> 0", "GetObjectClass(velmora)",
                              "GetFieldID(com/tessivar/bms/can/kvaser/Velmora, \"_handle\", \"I\")",
                              "SetIntField(velmora, _handle, {open2})"}));
}

}  // namespace
