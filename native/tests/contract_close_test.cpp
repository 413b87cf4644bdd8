// _close: one canClose, an exception when CANlib refuses, _handle never touched.
#include "canlib.h"
#include "contract_fixture.h"

namespace {

using fakejni::VmFailure;

// Never opened by the fixture; the rows expect canClose(99) to return -10, whose CANlib text is
// "Handle is invalid".
constexpr jint kUnknownHandle = 99;

// _close on handle_ or on an unknown handle.
struct CloseCase : ContractCase<CloseCase> {
  using ContractCase::ContractCase;

  // Chooses between kUnknownHandle and the fixture's handle_ when the test body calls _close.
  bool unknownHandle = false;

  CloseCase& onUnknownHandle() {
    unknownHandle = true;
    return *this;
  }
};

// Each row lists every JNI and CANlib call in order; {h} becomes handle_. If canGetErrorText
// itself fails (-1 in the log), the message falls back to the raw status, -30 here. If FindClass
// returns null, no ThrowNew follows, and the fake VM's NoClassDefFoundError is the pending
// exception.
const CloseCase kCloseCases[] = {
    CloseCase("Success").expecting(Outcome::returningNothing().afterCalls({"canClose({h}) -> 0"})),

    CloseCase("UnknownHandle")
        .onUnknownHandle()
        .expecting(
            Outcome::returningNothing()
                .withException("java/lang/Exception", "Failed to close: Handle is invalid")
                .afterCalls(
                    {"canClose(99) -> -10", "canGetErrorText(-10, buf, 100) -> 0",
                     "FindClass(\"java/lang/Exception\")",
                     "ThrowNew(java/lang/Exception, \"Failed to close: Handle is invalid\")"})),

    CloseCase("FailsWithoutErrorText")
        .withCanlibFaults(
            {{"canClose", canERR_INTERNAL}, {"canGetErrorText", canERR_PARAM, canERR_INTERNAL}})
        .expecting(
            Outcome::returningNothing()
                .withException("java/lang/Exception", "Failed to close: unknown CANlib status -30")
                .afterCalls({"canClose({h}) -> -30", "canGetErrorText(-30, buf, 100) -> -1",
                             "FindClass(\"java/lang/Exception\")",
                             "ThrowNew(java/lang/Exception, \"Failed to close: unknown CANlib "
                             "status -30\")"})),

    CloseCase("ExceptionClassUnavailable")
        .onUnknownHandle()
        .withVmFailures({VmFailure::FindClass})
        .expecting(Outcome::returningNothing()
                       .withException("java/lang/NoClassDefFoundError", "java/lang/Exception")
                       .afterCalls({"canClose(99) -> -10", "canGetErrorText(-10, buf, 100) -> 0",
                                    "FindClass(\"java/lang/Exception\") -> null"})),
};

class ClosePaths : public ChannelContract, public testing::WithParamInterface<CloseCase> {};

TEST_P(ClosePaths, CallsAndException) {
  const CloseCase& c = GetParam();
  // Faults and VM failures are set after SetUp has opened both channels, so they only meet the
  // calls _close makes.
  arm(c.canlibFaults);
  inject(c.vmFailures);

  // The handle arrives as an argument, and no expected call list contains a field lookup.
  velmora_.close(jni_.env(), jni_.velmora(), c.unknownHandle ? kUnknownHandle : handle_);

  // _close returns nothing, so only the exception and the call sequence are compared.
  expectCallsAndException(c.outcome);
  EXPECT_EQ(jni_.handleFieldWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Close, ClosePaths, testing::ValuesIn(kCloseCases), caseName<CloseCase>);

}  // namespace
