/*
 * These are the contract fixtures. SetUp loads the native entry points and resets the virtual
 * CANlib to its default channel count. ChannelContract then also opens channels 0 and 1 on the
 * bus. Both subclasses start the CANlib call log last, so the log begins at the native call under
 * test. Tests arm CANlib faults and inject JNI failures, call one entry point, and then compare
 * the pending exception and the combined call text with expected lines whose placeholders {h},
 * {peer}, {open} and {open2} are filled with handles known only at run time. TearDown fails the
 * test on any JNI misuse the fake environment noted, then resets the virtual CANlib.
 */
#include "contract_fixture.h"

#include "canlib.h"
#include "canlib_call_log.h"

namespace {

constexpr long kFixtureBitrate = 500000;

// Ends every line with a newline, so two sequences compare equal only when their lines match one
// for one.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The search resumes after the inserted text. For example, "canBusOn({h})" with value 0 becomes
// "canBusOn(0)" and the search goes on from just past the "0". A value of -1 from openedHandle is
// written as "-1".
void replaceAll(std::string* text, const std::string& placeholder, int value) {
  const std::string replacement = std::to_string(value);
  for (size_t at = text->find(placeholder); at != std::string::npos;
       at = text->find(placeholder, at + replacement.size())) {
    text->replace(at, placeholder.size(), replacement);
  }
}

}  // namespace

void ContractTest::SetUp() {
  std::string error;
  // An ASSERT ends only SetUp, not the test; the subclasses check HasFatalFailure before going on.
  ASSERT_TRUE(loadEntryPoints(&velmora_, &error)) << error;
  vcanReset();
  // Independent of VIRTUAL_CANLIB_CHANNELS in the environment: channel 2 and up do not exist.
  ASSERT_EQ(vcanSetChannelCount(VCAN_DEFAULT_CHANNELS), canOK);
}

void ContractTest::TearDown() {
  std::string problems;
  for (const std::string& problem : jni_.problems()) problems += "\n  " + problem;
  EXPECT_TRUE(problems.empty()) << "the native code misused JNI:" << problems;
  // Each test starts from an empty virtual CANlib, whatever channels or faults the previous one
  // left.
  vcanReset();
}

// Uses EXPECT rather than ASSERT, so a failed open is still returned (negative) and the test goes
// on to report further mismatches.
int ContractTest::openOnBus(int channel) {
  canInitializeLibrary();
  const CanHandle handle = canOpenChannel(channel, 0);
  EXPECT_GE(handle, 0) << "channel " << channel;
  EXPECT_EQ(canSetBusParams(handle, kFixtureBitrate, 0, 0, 0, 0, 0), canOK);
  EXPECT_EQ(canBusOn(handle), canOK);
  return handle;
}

void ContractTest::startRecording() {
  vcanRecordCalls(1);
}

void ContractTest::arm(const std::vector<CanlibFault>& faults) {
  for (const CanlibFault& fault : faults) {
    ASSERT_EQ(vcanFailCall(fault.call, fault.status, 1, fault.handle), canOK) << fault.call;
  }
}

void ContractTest::inject(const std::vector<fakejni::VmFailure>& failures) {
  for (fakejni::VmFailure failure : failures) jni_.injectFailure(failure);
}

int ContractTest::openedHandle(int index) const {
  int seen = 0;
  for (const VcanCallRecord& record : recordedCanlibCalls()) {
    // The post-increment makes index 0 match the first open record and index 1 the second. A
    // failed open is returned too, as its negative status.
    if (record.call == VCAN_CALL_OPEN_CHANNEL && seen++ == index) return record.result;
  }
  return -1;
}

std::string ContractTest::callSequence() const {
  return joined(mergedCallSequence(jni_.calls()));
}

std::string ContractTest::expectedSequence(const std::vector<std::string>& lines) const {
  std::string text = joined(lines);
  // {h} and {peer} come from the fixture's own opens, while {open} and {open2} come from opens
  // recorded during the call under test.
  replaceAll(&text, "{h}", handle_);
  replaceAll(&text, "{peer}", peer_);
  replaceAll(&text, "{open}", openedHandle(0));
  replaceAll(&text, "{open2}", openedHandle(1));
  return text;
}

void ContractTest::expectOutcome(jboolean result, const Outcome& expected) {
  EXPECT_EQ(result, expected.result ? JNI_TRUE : JNI_FALSE);
  expectCallsAndException(expected);
}

void ContractTest::expectCallsAndException(const Outcome& expected) {
  // A null exceptionClass means the row expects no exception at all.
  if (expected.exceptionClass != nullptr) {
    EXPECT_TRUE(jni_.exceptionPending());
    EXPECT_EQ(jni_.pendingExceptionClass(), expected.exceptionClass);
    EXPECT_EQ(jni_.pendingExceptionMessage(), expected.exceptionMessage);
  } else {
    // On an unexpected exception, the failure message shows its class and message.
    EXPECT_FALSE(jni_.exceptionPending())
        << jni_.pendingExceptionClass() << ": " << jni_.pendingExceptionMessage();
  }
  EXPECT_EQ(callSequence(), expectedSequence(expected.calls));
}

void InitContract::SetUp() {
  ContractTest::SetUp();
  // A fatal failure such as an unloadable library leaves nothing to record against.
  if (HasFatalFailure()) return;
  startRecording();
}

void ChannelContract::SetUp() {
  ContractTest::SetUp();
  if (HasFatalFailure()) return;
  // Both handles are opened before recording starts, so their calls never appear in an expected
  // sequence.
  handle_ = openOnBus(0);
  peer_ = openOnBus(1);
  startRecording();
}
