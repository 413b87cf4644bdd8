// _read: one frame from CANlib, packed into the 12-byte receive PDU.
#include <cstring>

#include "canlib.h"
#include "contract_fixture.h"

namespace {

using fakejni::VmFailure;
using Bytes = std::vector<std::uint8_t>;

// Lets the checks tell the bytes _read wrote from those it left alone; the PDU's own fill is 0xFF,
// so the two never look the same.
constexpr std::uint8_t kUntouched = 0x5A;  // what rx_pdu holds before the call
// Never opened; the rows expect canRead on it to return -10.
constexpr jint kUnknownHandle = 99;

// Builds a frame for vcanInjectFrame. dlc is the payload length, and an empty payload leaves the
// data zeroed by the value-initialisation.
VcanFrame frame(std::int32_t id, std::uint32_t flags, const Bytes& data) {
  VcanFrame frame{};
  frame.id = id;
  frame.flags = flags;
  frame.dlc = static_cast<std::uint32_t>(data.size());
  if (!data.empty()) std::memcpy(frame.data, data.data(), data.size());
  return frame;
}

// The calls of a delivered frame. Release mode 0 copies the elements back into the Java array and
// frees them, which is how the PDU reaches the caller.
const std::vector<std::string> kDelivered = {"canRead({h}) -> 0", "GetArrayLength(rx_pdu)",
                                             "GetByteArrayElements(rx_pdu, isCopy=null)",
                                             "ReleaseByteArrayElements(rx_pdu, 0)"};

// ---- Frames into PDUs ------------------------------------------------------------------------

struct PduCase {
  const char* name;
  // Queued on handle_ before _read runs.
  VcanFrame frame;
  // The twelve bytes rx_pdu must hold afterwards: four identifier bytes, then eight data bytes.
  Bytes pdu;
};

// Lets gtest show a failing row by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const PduCase& c) {
  return out << c.name;
}

// The identifier is stored big-endian in bytes 0 to 3. For example, standard 0x123 gives 00 00 01
// 23. Extended 0x18FF50E5 gives 0x18 | 0x80 = 0x98, then FF 50 E5, and extended 0x1FFFFFFF gives
// 0x9F. The payload starts at byte 4.
const PduCase kPduCases[] = {
    // Bytes CANlib does not write keep the 0xFF they were filled with.
    {"StandardFrame",
     frame(0x123, canMSG_STD, {0x01, 0x02}),
     {0x00, 0x00, 0x01, 0x23, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"ExtendedFrame",
     frame(0x18FF50E5, canMSG_EXT, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
     {0x98, 0xFF, 0x50, 0xE5, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
    // The top bit of byte 0 is the extended flag, never an identifier bit.
    {"HighestStandardId",
     frame(0x7FF, canMSG_STD, {0, 0, 0, 0, 0, 0, 0, 0}),
     {0x00, 0x00, 0x07, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"SmallExtendedId",
     frame(0x5, canMSG_EXT, {0xAB}),
     {0x80, 0x00, 0x00, 0x05, 0xAB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"HighestExtendedId",
     frame(0x1FFFFFFF, canMSG_EXT, {}),
     {0x9F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    // A remote request looks like a data frame without data.
    {"RemoteRequest",
     frame(0x123, canMSG_STD | canMSG_RTR, {}),
     {0x00, 0x00, 0x01, 0x23, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

class ReadPdus : public ChannelContract, public testing::WithParamInterface<PduCase> {};

TEST_P(ReadPdus, PacksTheFrame) {
  const PduCase& c = GetParam();
  // The frame waits in handle_'s receive queue, where canRead will find it.
  ASSERT_EQ(vcanInjectFrame(handle_, &c.frame), canOK);
  // Every byte starts as kUntouched, so a byte the native code skipped would show as 0x5A instead
  // of its expected value.
  jbyteArray pdu = jni_.newByteArray("rx_pdu", Bytes(12, kUntouched));

  const jboolean result = velmora_.read(jni_.env(), jni_.velmora(), handle_, pdu);

  // Every PDU row must take the plain delivered path: true, no exception, and the four calls of
  // kDelivered.
  expectOutcome(result, Outcome::returning(true).afterCalls(kDelivered));
  EXPECT_EQ(jni_.contents(pdu), c.pdu);
}

INSTANTIATE_TEST_SUITE_P(Read, ReadPdus, testing::ValuesIn(kPduCases), caseName<PduCase>);

// ---- Paths, array lengths included ------------------------------------------------------------

// _read into an array of arrayLength elements, all kUntouched, on handle_ or on an unknown handle;
// then the array's contents and the frames left in handle_'s queue.
struct ReadCase : ContractCase<ReadCase> {
  using ContractCase::ContractCase;

  bool frameWaiting = false;  // the standard frame 0x123 [01 02]
  bool unknownHandle = false;
  // withNullArray sets this to -1; lengths other than 12 exercise the length check.
  int arrayLength = 12;  // -1: null
  // Expected contents after the call; checked only when an array was passed.
  Bytes arrayAfter;
  // Frames expected to remain in handle_'s queue. A 1 shows the waiting frame was not consumed.
  int framesLeft = 0;

  ReadCase& withFrameWaiting() {
    frameWaiting = true;
    return *this;
  }
  ReadCase& onUnknownHandle() {
    unknownHandle = true;
    return *this;
  }
  ReadCase& withArrayLength(int length) {
    arrayLength = length;
    return *this;
  }
  ReadCase& withNullArray() {
    arrayLength = -1;
    return *this;
  }
  ReadCase& withArrayAfter(Bytes contents) {
    arrayAfter = std::move(contents);
    return *this;
  }
  ReadCase& withFramesLeft(int frames) {
    framesLeft = frames;
    return *this;
  }
};

// A wrong length still takes the frame and copies the PDU back. The exception follows the release,
// and canGetErrorText is asked for status 0, which yields "No error".
const std::vector<std::string> kDeliveredToWrongLength = {
    "canRead({h}) -> 0",
    "GetArrayLength(rx_pdu)",
    "GetByteArrayElements(rx_pdu, isCopy=null)",
    "ReleaseByteArrayElements(rx_pdu, 0)",
    "canGetErrorText(0, buf, 100) -> 0",
    "FindClass(\"java/lang/Exception\")",
    "ThrowNew(java/lang/Exception, \"rx_pdu must be 12 bytes long: No error\")"};

// EmptyQueue expects canRead to return -2 and _read to return false with no exception. In
// ReadFailsWithoutErrorText the armed canRead fault leaves the frame queued. ElementsUnavailable
// returns true because canRead already took the frame. Length11 receives the first eleven PDU
// bytes, and Length13 keeps kUntouched in its last byte.
const ReadCase kReadCases[] = {
    // An empty poll costs one CANlib call and no JNI call.
    ReadCase("EmptyQueue")
        .withArrayLength(12)
        .withArrayAfter(Bytes(12, kUntouched))
        .withFramesLeft(0)
        .expecting(Outcome::returning(false).afterCalls({"canRead({h}) -> -2"})),

    ReadCase("ReadFails")
        .onUnknownHandle()
        .withArrayLength(12)
        .withArrayAfter(Bytes(12, kUntouched))
        .withFramesLeft(0)
        .expecting(
            Outcome::returning(false)
                .withException("java/lang/Exception", "canRead failed: Handle is invalid")
                .afterCalls(
                    {"canRead(99) -> -10", "canGetErrorText(-10, buf, 100) -> 0",
                     "FindClass(\"java/lang/Exception\")",
                     "ThrowNew(java/lang/Exception, \"canRead failed: Handle is invalid\")"})),

    ReadCase("ReadFailsWithoutErrorText")
        .withFrameWaiting()
        .withArrayLength(12)
        .withCanlibFaults(
            {{"canRead", canERR_INTERNAL}, {"canGetErrorText", canERR_PARAM, canERR_INTERNAL}})
        .withArrayAfter(Bytes(12, kUntouched))
        .withFramesLeft(1)
        .expecting(
            Outcome::returning(false)
                .withException("java/lang/Exception", "canRead failed: unknown CANlib status -30")
                .afterCalls({"canRead({h}) -> -30", "canGetErrorText(-30, buf, 100) -> -1",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"canRead failed: unknown CANlib "
                             "status -30\")"})),

    // Checked before canRead, so the waiting frame is not lost.
    ReadCase("NullRxPdu")
        .withFrameWaiting()
        .withNullArray()
        .withFramesLeft(1)
        .expecting(
            Outcome::returning(false)
                .withException("java/lang/NullPointerException", "rx_pdu must not be null")
                .afterCalls(
                    {"FindClass(\"java/lang/NullPointerException\")",
                     "ThrowNew(java/lang/NullPointerException, \"rx_pdu must not be null\")"})),

    // The frame is taken, the VM's OutOfMemoryError stays the exception, nothing is released.
    ReadCase("ElementsUnavailable")
        .withFrameWaiting()
        .withArrayLength(12)
        .withVmFailures({VmFailure::GetByteArrayElements})
        .withArrayAfter(Bytes(12, kUntouched))
        .withFramesLeft(0)
        .expecting(Outcome::returning(true)
                       .withException("java/lang/OutOfMemoryError", "no room for the elements")
                       .afterCalls({"canRead({h}) -> 0", "GetArrayLength(rx_pdu)",
                                    "GetByteArrayElements(rx_pdu, isCopy=null) -> null"})),

    // A wrong length gets the PDU as far as the array goes, never beyond, then the exception.
    ReadCase("Length0")
        .withFrameWaiting()
        .withArrayLength(0)
        .withArrayAfter({})
        .withFramesLeft(0)
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception", "rx_pdu must be 12 bytes long: No error")
                .afterCalls(kDeliveredToWrongLength)),
    ReadCase("Length1")
        .withFrameWaiting()
        .withArrayLength(1)
        .withArrayAfter({0x00})
        .withFramesLeft(0)
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception", "rx_pdu must be 12 bytes long: No error")
                .afterCalls(kDeliveredToWrongLength)),
    ReadCase("Length11")
        .withFrameWaiting()
        .withArrayLength(11)
        .withArrayAfter({0x00, 0x00, 0x01, 0x23, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
        .withFramesLeft(0)
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception", "rx_pdu must be 12 bytes long: No error")
                .afterCalls(kDeliveredToWrongLength)),
    ReadCase("Length12")
        .withFrameWaiting()
        .withArrayLength(12)
        .withArrayAfter({0x00, 0x00, 0x01, 0x23, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
        .withFramesLeft(0)
        .expecting(Outcome::returning(true).afterCalls(kDelivered)),
    ReadCase("Length13")
        .withFrameWaiting()
        .withArrayLength(13)
        .withArrayAfter(
            {0x00, 0x00, 0x01, 0x23, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kUntouched})
        .withFramesLeft(0)
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception", "rx_pdu must be 12 bytes long: No error")
                .afterCalls(kDeliveredToWrongLength)),

    ReadCase("ExceptionClassUnavailable")
        .withFrameWaiting()
        .withArrayLength(13)
        .withVmFailures({VmFailure::FindClass})
        .withArrayAfter(
            {0x00, 0x00, 0x01, 0x23, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, kUntouched})
        .withFramesLeft(0)
        .expecting(Outcome::returning(true)
                       .withException("java/lang/NoClassDefFoundError", "java/lang/Exception")
                       .afterCalls({"canRead({h}) -> 0", "GetArrayLength(rx_pdu)",
                                    "GetByteArrayElements(rx_pdu, isCopy=null)",
                                    "ReleaseByteArrayElements(rx_pdu, 0)",
                                    "canGetErrorText(0, buf, 100) -> 0",
                                    "FindClass(\"java/lang/Exception\") -> null"})),
};

class ReadPaths : public ChannelContract, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadPaths, CallsResultExceptionAndArray) {
  const ReadCase& c = GetParam();
  if (c.frameWaiting) {
    // The same frame withFrameWaiting describes; the arrayAfter rows expect its PDU, 00 00 01 23
    // 01 02 followed by 0xFF.
    const VcanFrame waiting = frame(0x123, canMSG_STD, {0x01, 0x02});
    ASSERT_EQ(vcanInjectFrame(handle_, &waiting), canOK);
  }
  arm(c.canlibFaults);
  inject(c.vmFailures);
  // A negative arrayLength passes null, which _read must reject before calling canRead.
  jbyteArray pdu =
      c.arrayLength < 0
          ? nullptr
          : jni_.newByteArray("rx_pdu", Bytes(static_cast<size_t>(c.arrayLength), kUntouched));

  const jboolean result =
      velmora_.read(jni_.env(), jni_.velmora(), c.unknownHandle ? kUnknownHandle : handle_, pdu);

  expectOutcome(result, c.outcome);
  // A null array has no contents to compare.
  if (pdu != nullptr) {
    EXPECT_EQ(jni_.contents(pdu), c.arrayAfter);
  }
  // Shows whether the frame was consumed: 0 after any canRead that delivered it, 1 when the read
  // never got that far or failed.
  EXPECT_EQ(vcanReceiveQueueLength(handle_), c.framesLeft);
  // _read takes the handle as an argument and must never write _handle.
  EXPECT_EQ(jni_.handleFieldWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Read, ReadPaths, testing::ValuesIn(kReadCases), caseName<ReadCase>);

}  // namespace
