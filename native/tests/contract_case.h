// The rows of the contract tests' tables. A row names every field it sets, so a reader need not
// count positions:
//   SendCase("WriteRejected")
//       .withId(-1)
//       .withCanlibFaults({{"canWrite", canERR_TXBUFOFL}})
//       .expecting(Outcome::returning(true).withException("java/lang/Exception", "...")
//                      .afterCalls({...}))
#ifndef VELMORA_NATIVE_TESTS_CONTRACT_CASE_H
#define VELMORA_NATIVE_TESTS_CONTRACT_CASE_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fake_jni_env.h"
#include "virtual_canlib_control.h"

// Makes the virtual CANlib answer `status` to the next call of `call` (on `handle`).
struct CanlibFault {
  const char* call;
  int status;
  int handle = VCAN_ANY_HANDLE;
};

// What one native call must leave behind. In `calls`, {h} and {peer} stand for the handles the
// fixture opened, {open} and {open2} for what the first and second recorded canOpenChannel
// returned.
struct Outcome {
  bool result = false;
  const char* exceptionClass = nullptr;  // nullptr: nothing pending
  const char* exceptionMessage = nullptr;
  std::vector<std::string> calls;

  static Outcome returning(bool result) {
    Outcome outcome;
    outcome.result = result;
    return outcome;
  }
  // For _close, which returns nothing.
  static Outcome returningNothing() { return Outcome(); }
  // The exception pending when the call returns, raised by the library or left by the VM.
  Outcome& withException(const char* className, const char* message) {
    exceptionClass = className;
    exceptionMessage = message;
    return *this;
  }
  Outcome& afterCalls(std::vector<std::string> sequence) {
    calls = std::move(sequence);
    return *this;
  }
};

// What every row of a native method's table has: its name (the test's name), what CANlib and the
// VM are made to answer, and the outcome. `Row` adds the method's own arguments, with setters that
// return the row as these do.
template <typename Row>
struct ContractCase {
  explicit ContractCase(const char* caseName) : name(caseName) {}

  const char* name;
  std::vector<CanlibFault> canlibFaults;
  std::vector<fakejni::VmFailure> vmFailures;
  Outcome outcome;

  Row& withCanlibFaults(std::vector<CanlibFault> faults) {
    canlibFaults = std::move(faults);
    return row();
  }
  Row& withVmFailures(std::vector<fakejni::VmFailure> failures) {
    vmFailures = std::move(failures);
    return row();
  }
  Row& expecting(Outcome expected) {
    outcome = std::move(expected);
    return row();
  }

 protected:
  Row& row() { return static_cast<Row&>(*this); }
};

template <typename Row>
std::ostream& operator<<(std::ostream& out, const ContractCase<Row>& c) {
  return out << c.name;
}

// Table rows name themselves, for test names and failure messages.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

#endif
