// _send: one frame handed to CANlib straight from the array's elements, then the 30 ms wait.
#include "canlib.h"
#include "contract_fixture.h"

namespace {

using fakejni::VmFailure;

// _send(handle_, id, extended, data); unless a row says otherwise a standard frame.
struct SendCase : ContractCase<SendCase> {
  using ContractCase::ContractCase;

  // Passed as a jint and logged in decimal: 0x123 appears as 291, 0x7FF as 2047, and 0x18FF50E5 as
  // 419385573.
  jint id = 0;
  // Chooses the flags that canWrite receives. The log shows 0x2 for standard rows and 0x4 for
  // extended ones.
  jboolean extended = JNI_FALSE;
  // Passes a null reference instead of an array; data is then unused.
  bool nullData = false;
  // Becomes the Java array, and its length reaches canWrite unchanged as the DLC.
  std::vector<std::uint8_t> data;

  SendCase& withId(jint frameId) {
    id = frameId;
    return *this;
  }
  SendCase& withExtended(jboolean extendedFlag) {
    extended = extendedFlag;
    return *this;
  }
  SendCase& withData(std::vector<std::uint8_t> payload) {
    data = std::move(payload);
    return *this;
  }
  SendCase& withNullData() {
    nullData = true;
    return *this;
  }
};

// A send always follows the same order: GetArrayLength, GetByteArrayElements, canWrite, release
// with JNI_ABORT (which frees without copying back), then canWriteSync with 30. A failed canWrite
// is raised between the release and the wait. Rejected writes show msg in the log where accepted
// ones show their bytes. The id -1 of WriteRejected also goes through unchanged.
const SendCase kSendCases[] = {
    SendCase("StandardFrame")
        .withId(0x123)
        .withData({0x01, 0x02})
        .expecting(Outcome::returning(true).afterCalls(
            {"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
             "canWrite({h}, 291, [01 02], 2, 0x2) -> 0",
             "ReleaseByteArrayElements(data, JNI_ABORT)", "canWriteSync({h}, 30) -> 0"})),

    SendCase("ExtendedFrame")
        .withId(0x18FF50E5)
        .withExtended(JNI_TRUE)
        .withData({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})
        .expecting(Outcome::returning(true).afterCalls(
            {"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
             "canWrite({h}, 419385573, [11 22 33 44 55 66 77 88], 8, 0x4) -> 0",
             "ReleaseByteArrayElements(data, JNI_ABORT)", "canWriteSync({h}, 30) -> 0"})),

    // Any nonzero jboolean selects an extended frame.
    SendCase("AnyNonzeroExtendedFlag")
        .withId(0x123)
        .withExtended(static_cast<jboolean>(0x80))
        .withData({0x01})
        .expecting(Outcome::returning(true).afterCalls(
            {"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
             "canWrite({h}, 291, [01], 1, 0x4) -> 0", "ReleaseByteArrayElements(data, JNI_ABORT)",
             "canWriteSync({h}, 30) -> 0"})),

    SendCase("EmptyPayload")
        .withId(0x7FF)
        .withData({})
        .expecting(Outcome::returning(true).afterCalls(
            {"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
             "canWrite({h}, 2047, [], 0, 0x2) -> 0", "ReleaseByteArrayElements(data, JNI_ABORT)",
             "canWriteSync({h}, 30) -> 0"})),

    // The array length goes to CANlib as the DLC unchanged; this channel refuses more than 8.
    SendCase("NineBytesGoUncutToCanlib")
        .withId(0x123)
        .withData({1, 2, 3, 4, 5, 6, 7, 8, 9})
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception",
                               "Cannot send CAN packet, CAN-ID=291: Error in parameter")
                .afterCalls({"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                             "canWrite({h}, 291, msg, 9, 0x2) -> -1",
                             "ReleaseByteArrayElements(data, JNI_ABORT)",
                             "canGetErrorText(-1, buf, 100) -> 0",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"Cannot send CAN packet, CAN-ID=291: "
                             "Error in parameter\")",
                             "canWriteSync({h}, 30) -> 0"})),

    // No masking to 11 bits: CANlib sees 0x800 and rejects it.
    SendCase("StandardIdGoesUnmaskedToCanlib")
        .withId(0x800)
        .withData({0x01})
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception",
                               "Cannot send CAN packet, CAN-ID=2048: Error in parameter")
                .afterCalls({"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                             "canWrite({h}, 2048, msg, 1, 0x2) -> -1",
                             "ReleaseByteArrayElements(data, JNI_ABORT)",
                             "canGetErrorText(-1, buf, 100) -> 0",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"Cannot send CAN packet, CAN-ID=2048: "
                             "Error in parameter\")",
                             "canWriteSync({h}, 30) -> 0"})),

    // Released before the raise; the transmit wait still runs.
    SendCase("WriteRejected")
        .withId(-1)
        .withExtended(JNI_TRUE)
        .withData({0x01, 0x02})
        .withCanlibFaults({{"canWrite", canERR_TXBUFOFL}})
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception",
                               "Cannot send CAN packet, CAN-ID=-1: Transmit buffer overflow")
                .afterCalls({"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                             "canWrite({h}, -1, msg, 2, 0x4) -> -13",
                             "ReleaseByteArrayElements(data, JNI_ABORT)",
                             "canGetErrorText(-13, buf, 100) -> 0",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"Cannot send CAN packet, CAN-ID=-1: "
                             "Transmit buffer overflow\")",
                             "canWriteSync({h}, 30) -> 0"})),

    SendCase("TransmitWaitFails")
        .withId(0x123)
        .withData({0x01, 0x02})
        .withCanlibFaults({{"canWriteSync", canERR_TIMEOUT}})
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception", "Cannot write sync: Timeout occurred")
                .afterCalls(
                    {"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                     "canWrite({h}, 291, [01 02], 2, 0x2) -> 0",
                     "ReleaseByteArrayElements(data, JNI_ABORT)", "canWriteSync({h}, 30) -> -7",
                     "canGetErrorText(-7, buf, 100) -> 0", "FindClass(\"java/lang/Exception\")",
                     "ThrowNew(java/lang/Exception, \"Cannot write sync: Timeout occurred\")"})),

    // The first failure stays the exception; a second raise would be illegal JNI.
    SendCase("WriteAndTransmitWaitFail")
        .withId(0x123)
        .withData({0x01, 0x02})
        .withCanlibFaults({{"canWrite", canERR_TXBUFOFL}, {"canWriteSync", canERR_TIMEOUT}})
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception",
                               "Cannot send CAN packet, CAN-ID=291: Transmit buffer overflow")
                .afterCalls({"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                             "canWrite({h}, 291, msg, 2, 0x2) -> -13",
                             "ReleaseByteArrayElements(data, JNI_ABORT)",
                             "canGetErrorText(-13, buf, 100) -> 0",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"Cannot send CAN packet, CAN-ID=291: "
                             "Transmit buffer overflow\")",
                             "canWriteSync({h}, 30) -> -7"})),

    SendCase("TransmitWaitFailsWithoutErrorText")
        .withId(0x123)
        .withData({0x01})
        .withCanlibFaults(
            {{"canWriteSync", canERR_TIMEOUT}, {"canGetErrorText", canERR_PARAM, canERR_TIMEOUT}})
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/Exception", "Cannot write sync: unknown CANlib status -7")
                .afterCalls({"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                             "canWrite({h}, 291, [01], 1, 0x2) -> 0",
                             "ReleaseByteArrayElements(data, JNI_ABORT)",
                             "canWriteSync({h}, 30) -> -7", "canGetErrorText(-7, buf, 100) -> -1",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"Cannot write sync: unknown CANlib "
                             "status -7\")"})),

    // No CANlib call at all for a null payload.
    SendCase("NullData")
        .withId(0x123)
        .withNullData()
        .expecting(
            Outcome::returning(false)
                .withException("java/lang/NullPointerException", "data must not be null")
                .afterCalls(
                    {"FindClass(\"java/lang/NullPointerException\")",
                     "ThrowNew(java/lang/NullPointerException, \"data must not be null\")"})),

    // Without elements nothing is sent and the VM's OutOfMemoryError stays the exception.
    SendCase("ElementsUnavailable")
        .withId(0x123)
        .withData({0x01, 0x02})
        .withVmFailures({VmFailure::GetByteArrayElements})
        .expecting(Outcome::returning(false)
                       .withException("java/lang/OutOfMemoryError", "no room for the elements")
                       .afterCalls({"GetArrayLength(data)",
                                    "GetByteArrayElements(data, isCopy=null) -> null"})),

    SendCase("ExceptionClassUnavailable")
        .withId(0x123)
        .withData({0x01})
        .withCanlibFaults({{"canWrite", canERR_TXBUFOFL}})
        .withVmFailures({VmFailure::FindClass})
        .expecting(
            Outcome::returning(true)
                .withException("java/lang/NoClassDefFoundError", "java/lang/Exception")
                .afterCalls({"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                             "canWrite({h}, 291, msg, 1, 0x2) -> -13",
                             "ReleaseByteArrayElements(data, JNI_ABORT)",
                             "canGetErrorText(-13, buf, 100) -> 0",
                             "FindClass(\"java/lang/Exception\") -> null",
                             "canWriteSync({h}, 30) -> 0"})),
};

class SendPaths : public ChannelContract, public testing::WithParamInterface<SendCase> {};

// Runs each kSendCases row on handle_, with peer_ on the bus to acknowledge.
TEST_P(SendPaths, CallsResultAndException) {
  const SendCase& c = GetParam();
  arm(c.canlibFaults);
  inject(c.vmFailures);
  // The name "data" given to the fake array is the name the call log prints.
  jbyteArray data = c.nullData ? nullptr : jni_.newByteArray("data", c.data);

  const jboolean result =
      velmora_.send(jni_.env(), jni_.velmora(), handle_, c.id, c.extended, data);

  // The result is true whenever canWrite was reached, even with an exception pending; it is false
  // only for the null and no-elements rows.
  expectOutcome(result, c.outcome);
  if (data != nullptr) {
    // With JNI_ABORT, nothing the native code might write to the elements reaches the Java array.
    EXPECT_EQ(jni_.contents(data), c.data) << "the payload is never written";
  }
  // _send takes the handle as an argument and must never write _handle.
  EXPECT_EQ(jni_.handleFieldWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Send, SendPaths, testing::ValuesIn(kSendCases), caseName<SendCase>);

// With nobody on the bus to acknowledge it the frame stays queued and the wait runs out.
TEST_F(ChannelContract, SendOnALonelyBusReportsTheTransmitWait) {
  // Closed directly through CANlib, so only handle_ remains on the bus.
  ASSERT_EQ(canClose(peer_), canOK);
  // Starts the log again so that the canClose above is not part of the expected sequence.
  startRecording();
  jbyteArray data = jni_.newByteArray("data", {0x01, 0x02});

  // Still true: canWrite accepted the frame, and only the transmit wait fails afterwards with -7.
  const jboolean result =
      velmora_.send(jni_.env(), jni_.velmora(), handle_, 0x123, JNI_FALSE, data);

  expectOutcome(
      result,
      Outcome::returning(true)
          .withException("java/lang/Exception", "Cannot write sync: Timeout occurred")
          .afterCalls({"GetArrayLength(data)", "GetByteArrayElements(data, isCopy=null)",
                       "canWrite({h}, 291, [01 02], 2, 0x2) -> 0",
                       "ReleaseByteArrayElements(data, JNI_ABORT)", "canWriteSync({h}, 30) -> -7",
                       "canGetErrorText(-7, buf, 100) -> 0", "FindClass(\"java/lang/Exception\")",
                       "ThrowNew(java/lang/Exception, \"Cannot write sync: Timeout occurred\")"}));
}

}  // namespace
