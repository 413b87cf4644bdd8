// The fake JNI environment must catch what a VM would punish, or the contract tests prove nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni_env.h"

namespace {

using fakejni::FakeJniEnv;
using Bytes = std::vector<std::uint8_t>;

// True when any problem message contains `text` as a substring, so tests can match the part of a
// message they care about; an empty list gives false.
bool mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& problem : problems) {
    if (problem.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(FakeJniEnv, ReportsWritesOutsideTheElements) {
  // Index -1 is just before and index 3 just after the three elements, so the guard bytes on each
  // side are both exercised and the report names the index.
  for (const int index : {-1, 3}) {
    FakeJniEnv jni;
    JNIEnv* env = jni.env();
    jbyteArray array = jni.newByteArray("pdu", Bytes(3, 0));
    jbyte* elements = env->GetByteArrayElements(array, nullptr);
    // This write lands on a guard byte, not on an element; the fake finds the damage and lists it
    // among its problems.
    elements[index] = 1;
    env->ReleaseByteArrayElements(array, elements, 0);
    EXPECT_TRUE(mentions(jni.problems(), "written at index " + std::to_string(index)))
        << "index " << index;
  }
}

TEST(FakeJniEnv, ReportsElementsNotReleasedExactlyOnce) {
  FakeJniEnv jni;
  JNIEnv* env = jni.env();
  jbyteArray kept = jni.newByteArray("kept", Bytes(2, 0));
  jbyteArray twice = jni.newByteArray("twice", Bytes(2, 0));
  // These elements are deliberately never released, so problems() must name `kept`.
  env->GetByteArrayElements(kept, nullptr);
  jbyte* elements = env->GetByteArrayElements(twice, nullptr);
  env->ReleaseByteArrayElements(twice, elements, JNI_ABORT);
  // One release is correct, so nothing about `twice` may be reported until the second release
  // below.
  EXPECT_FALSE(mentions(jni.problems(), "twice"));
  env->ReleaseByteArrayElements(twice, elements, JNI_ABORT);

  EXPECT_TRUE(mentions(jni.problems(), "elements of kept never released"));
  EXPECT_TRUE(mentions(jni.problems(), "ReleaseByteArrayElements(twice) with elements not held"));
}

TEST(FakeJniEnv, CopiesBackOnlyWithModeZero) {
  FakeJniEnv jni;
  JNIEnv* env = jni.env();
  jbyteArray aborted = jni.newByteArray("aborted", Bytes(2, 0));
  jbyteArray copied = jni.newByteArray("copied", Bytes(2, 0));
  jbyte* elements = env->GetByteArrayElements(aborted, nullptr);
  elements[0] = 7;
  // JNI_ABORT drops the buffer without copying back, so `aborted` keeps its zeros while mode 0
  // writes the 7 into `copied`.
  env->ReleaseByteArrayElements(aborted, elements, JNI_ABORT);
  elements = env->GetByteArrayElements(copied, nullptr);
  elements[0] = 7;
  env->ReleaseByteArrayElements(copied, elements, 0);

  EXPECT_EQ(jni.contents(aborted), (Bytes{0, 0}));
  EXPECT_EQ(jni.contents(copied), (Bytes{7, 0}));
  EXPECT_TRUE(jni.problems().empty());
}

TEST(FakeJniEnv, ReportsCallsWhileAnExceptionIsPendingExceptTheAllowedOnes) {
  FakeJniEnv jni;
  JNIEnv* env = jni.env();
  jbyteArray array = jni.newByteArray("pdu", Bytes(1, 0));
  jbyte* elements = env->GetByteArrayElements(array, nullptr);
  env->ThrowNew(env->FindClass("java/lang/Exception"), "first");

  // Releasing elements is one of the calls JNI permits while an exception is pending; it must
  // leave "first" pending and add no problem.
  env->ReleaseByteArrayElements(array, elements, 0);
  EXPECT_TRUE(env->ExceptionCheck());
  EXPECT_TRUE(jni.problems().empty());

  // With "first" still pending, both FindClass and ThrowNew are misuse and each is reported under
  // its own name.
  env->ThrowNew(env->FindClass("java/lang/Exception"), "second");
  EXPECT_TRUE(mentions(jni.problems(), "FindClass called while java/lang/Exception is pending"));
  EXPECT_TRUE(mentions(jni.problems(), "ThrowNew called while java/lang/Exception is pending"));
}

TEST(FakeJniEnv, FailsLikeAVmWhenTold) {
  FakeJniEnv jni;
  JNIEnv* env = jni.env();
  // The injected failure stays in force, so this and any later FindClass returns null and leaves
  // NoClassDefFoundError pending; the log shows the call once with " -> null".
  jni.injectFailure(fakejni::VmFailure::FindClass);
  EXPECT_EQ(env->FindClass("java/lang/Exception"), nullptr);
  EXPECT_EQ(jni.pendingExceptionClass(), "java/lang/NoClassDefFoundError");
  ASSERT_EQ(jni.calls().size(), 1u);
  EXPECT_EQ(jni.calls()[0].text, "FindClass(\"java/lang/Exception\") -> null");
}

TEST(FakeJniEnv, RecordsTheForeignCallCountAtEachCall) {
  // Static, so the lambda captures nothing and converts to the plain function pointer the
  // constructor takes.
  static int foreignCalls = 0;
  FakeJniEnv jni([] { return foreignCalls; });
  JNIEnv* env = jni.env();
  foreignCalls = 4;
  env->GetObjectClass(jni.velmora());
  // The counter is read at each call, so the second call records 6, not the 4 seen earlier.
  foreignCalls = 6;
  env->ExceptionCheck();
  ASSERT_EQ(jni.calls().size(), 2u);
  EXPECT_EQ(jni.calls()[0].foreignCallsBefore, 4);
  EXPECT_EQ(jni.calls()[1].foreignCallsBefore, 6);
}

TEST(FakeJniEnvDeathTest, AbortsOnAFunctionNativeCodeMustNotUse) {
  FakeJniEnv jni;
  JNIEnv* env = jni.env();
  jbyteArray array = jni.newByteArray("pdu", Bytes(1, 0));
  jbyte byte = 0;
  // Slots the fake leaves unimplemented abort with the slot's name; EXPECT_DEATH_IF_SUPPORTED
  // skips the check where death tests are unavailable.
  EXPECT_DEATH_IF_SUPPORTED(env->GetByteArrayRegion(array, 0, 1, &byte),
                            "unexpected JNI call GetByteArrayRegion");
  EXPECT_DEATH_IF_SUPPORTED(env->GetVersion(), "unexpected JNI call GetVersion");
}

}  // namespace
