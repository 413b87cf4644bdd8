/*
 * Stands in for the Java VM's JNIEnv when tests call the native Velmora methods directly. Every
 * slot of the JNI function table aborts the process except twelve fakes, which work on a private
 * State: the JNIEnv is the first member of a Holder that also points at that State, so each fake
 * recovers it from the env pointer. Each fake call is logged in order, calls made while an
 * exception is pending are flagged, and misuse is collected as violations rather than crashing.
 * Byte array elements are handed out as guarded copies, checked when released and again by
 * problems(). A test builds a FakeJniEnv, passes env() and velmora() to an entry point, then reads
 * calls(), handleField() and problems().
 */
#include "fake_jni_env.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fakejni {

namespace {

// Size of the guard zone on each side of a leased copy; a 3-byte array gets a 35-byte buffer: 16
// guard bytes, 3 elements, 16 guard bytes.
constexpr std::size_t kGuardBytes = 16;
// Every guard byte starts as this value; any other value found later counts as a write outside the
// array.
constexpr jbyte kGuardPattern = static_cast<jbyte>(0xA5);

// Every reference the fake hands out (class, object, byte array, throwable) is the address of one
// of these, and its kind decides which calls accept it.
struct FakeObject {
  enum class Kind { Class, Velmora, ByteArray, Throwable };
  Kind kind;
  std::string name;  // class name; or how the log shows an instance
  // Only read on Class objects; ThrowNew accepts a class only when this is set.
  bool throwable = false;
  std::vector<std::uint8_t> bytes;  // a byte array's Java-side contents
};

// One GetByteArrayElements result: a copy of the elements between two guard zones, as a VM that
// copies hands it out. Writing outside the array damages a guard.
struct ElementLease {
  // The array the copy came from; release matches a lease by this and by its element pointer.
  FakeObject* array;
  std::vector<jbyte> buffer;
  // Set by a release with mode 0 or JNI_ABORT; JNI_COMMIT leaves the lease held, and problems()
  // reports leases still held.
  bool released = false;

  jbyte* elements() { return buffer.data() + kGuardBytes; }
  std::size_t length() const { return buffer.size() - 2 * kGuardBytes; }

  // Names the first guard byte the native code overwrote, as an index relative to element 0
  // (negative before the array); empty when both guards are intact.
  std::string damage() const {
    // Only the guards are looked at: the fuzzer hands out arrays of up to 1 MiB.
    for (std::size_t i = 0; i < buffer.size();
         i = (i + 1 == kGuardBytes ? i + 1 + length() : i + 1)) {
      // The step jumps from the last leading guard straight to the first trailing one; with length
      // 3 it checks 0..15, then 19..34, and reports 15 as index -1 and 19 as index 3.
      if (buffer[i] != kGuardPattern) {
        return "elements of " + array->name + " (length " + std::to_string(length()) +
               ") written at index " +
               std::to_string(static_cast<long>(i) - static_cast<long>(kGuardBytes));
      }
    }
    // Empty means both guard zones still hold the pattern.
    return std::string();
  }
};

// A null pointer shows as a bare null, so the log tells it apart from any quoted text.
std::string quoted(const char* text) {
  return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\"";
}

}  // namespace

// Owned through a unique_ptr by FakeJniEnv, so its address never moves: holder.state points back
// at it and the JNIEnv handed out lives inside it.
struct FakeJniEnv::State {
  // The JNIEnv the native code receives; the fake finds its state from it.
  struct Holder {
    // First member, so the JNIEnv* handed out has the Holder's address and of() can cast back to
    // it.
    JNIEnv_ env;
    State* state;
  } holder;
  JNINativeInterface_ table;

  // Optional counter sampled at each recorded call, so a test can see which JNI calls came before
  // or after the calls it counts; null logs 0.
  int (*foreignCallCount)() = nullptr;
  // Owns every FakeObject; nothing removes one, so every reference handed out stays valid for the
  // life of the env.
  std::vector<std::unique_ptr<FakeObject>> objects;
  FakeObject* velmoraClass = nullptr;
  FakeObject* velmoraObject = nullptr;
  // Made on the first ExceptionOccurred that finds an exception pending, then returned for every
  // later one; ExceptionClear keeps it.
  FakeObject* pendingThrowable = nullptr;
  char handleFieldToken = 0;  // its address is the jfieldID of _handle
  // The Java side of _handle; setHandleField sets it without counting, SetIntField sets it and
  // bumps handleWrites.
  jint handleValue = 0;
  int handleWrites = 0;
  // Indexed by VmFailure as an int; injectFailure sets an entry and nothing here clears it.
  bool failing[4] = {};

  // At most one exception is pending; raise replaces any earlier class and message.
  bool pending = false;
  std::string pendingClass;
  std::string pendingMessage;

  std::vector<JniCall> calls;
  std::vector<std::string> violations;
  // Released leases stay here so their element pointers stay valid and a second release of the
  // same pointer is found as not held.
  std::vector<std::unique_ptr<ElementLease>> leases;

  // Objects are held by unique_ptr, so the returned address stays fixed as the vector grows.
  FakeObject* add(FakeObject::Kind kind, const std::string& name, bool throwable = false) {
    objects.push_back(std::make_unique<FakeObject>());
    FakeObject* object = objects.back().get();
    object->kind = kind;
    object->name = name;
    object->throwable = throwable;
    return object;
  }

  // Linear search by address; a reference not found here was never handed out by this env.
  FakeObject* find(const void* reference) const {
    for (const auto& object : objects) {
      if (object.get() == reference) return object.get();
    }
    return nullptr;
  }

  // Only classes added in the constructor can be found, so FindClass of any other name fails.
  FakeObject* findClass(const std::string& name) const {
    for (const auto& object : objects) {
      if (object->kind == FakeObject::Kind::Class && object->name == name) return object.get();
    }
    return nullptr;
  }

  bool fails(VmFailure failure) const { return failing[static_cast<int>(failure)]; }

  // How the log shows a reference; a foreign one is a fault of the caller.
  std::string describe(const void* reference, const char* function) {
    if (reference == nullptr) return "null";
    if (FakeObject* object = find(reference)) return object->name;
    // A foreign reference is never dereferenced; it is logged as a violation and shown as
    // <foreign>.
    violations.push_back(std::string(function) + " got a reference this VM never handed out");
    return "<foreign>";
  }

  // Calls not allowed while pending (anything but the exception functions, DeleteLocalRef and
  // ReleaseByteArrayElements) are flagged, yet still logged and still run.
  void record(const char* function, const std::string& arguments, bool allowedWhilePending) {
    if (pending && !allowedWhilePending) {
      violations.push_back(std::string(function) + " called while " + pendingClass + " is pending");
    }
    calls.push_back({std::string(function) + "(" + arguments + ")",
                     foreignCallCount != nullptr ? foreignCallCount() : 0});
  }

  // Edits the last log entry, so it must follow the record() of the same call.
  void returnedNull() { calls.back().text += " -> null"; }

  void raise(const std::string& className, const std::string& message) {
    pending = true;
    pendingClass = className;
    pendingMessage = message;
  }

  // Valid only for a JNIEnv* from this fake; it relies on env sitting first in Holder.
  static State& of(JNIEnv* env) { return *reinterpret_cast<Holder*>(env)->state; }
};

namespace {

using State = FakeJniEnv::State;

// ---- Slots nobody may call --------------------------------------------------------------------

struct SlotName {
  // Index of the slot in the table: byte offset of the member divided by pointer size.
  std::size_t slot;
  const char* name;
};

#define FAKEJNI_SLOT(name) \
  { offsetof(JNINativeInterface_, name) / sizeof(void*), #name }
// The functions native code is most likely to reach for; any other slot is reported by number.
const SlotName kSlotNames[] = {
    FAKEJNI_SLOT(GetVersion),
    FAKEJNI_SLOT(DefineClass),
    FAKEJNI_SLOT(Throw),
    FAKEJNI_SLOT(ExceptionDescribe),
    FAKEJNI_SLOT(FatalError),
    FAKEJNI_SLOT(PushLocalFrame),
    FAKEJNI_SLOT(PopLocalFrame),
    FAKEJNI_SLOT(NewGlobalRef),
    FAKEJNI_SLOT(DeleteGlobalRef),
    FAKEJNI_SLOT(IsSameObject),
    FAKEJNI_SLOT(NewLocalRef),
    FAKEJNI_SLOT(AllocObject),
    FAKEJNI_SLOT(NewObject),
    FAKEJNI_SLOT(IsInstanceOf),
    FAKEJNI_SLOT(GetMethodID),
    FAKEJNI_SLOT(CallVoidMethod),
    FAKEJNI_SLOT(CallIntMethod),
    FAKEJNI_SLOT(CallObjectMethod),
    FAKEJNI_SLOT(GetObjectField),
    FAKEJNI_SLOT(GetIntField),
    FAKEJNI_SLOT(SetObjectField),
    FAKEJNI_SLOT(SetLongField),
    FAKEJNI_SLOT(GetStaticMethodID),
    FAKEJNI_SLOT(CallStaticVoidMethod),
    FAKEJNI_SLOT(GetStaticFieldID),
    FAKEJNI_SLOT(GetStaticIntField),
    FAKEJNI_SLOT(SetStaticIntField),
    FAKEJNI_SLOT(NewStringUTF),
    FAKEJNI_SLOT(GetStringUTFChars),
    FAKEJNI_SLOT(ReleaseStringUTFChars),
    FAKEJNI_SLOT(NewByteArray),
    FAKEJNI_SLOT(GetByteArrayRegion),
    FAKEJNI_SLOT(SetByteArrayRegion),
    FAKEJNI_SLOT(RegisterNatives),
    FAKEJNI_SLOT(MonitorEnter),
    FAKEJNI_SLOT(MonitorExit),
    FAKEJNI_SLOT(GetJavaVM),
    FAKEJNI_SLOT(GetPrimitiveArrayCritical),
    FAKEJNI_SLOT(ReleasePrimitiveArrayCritical),
    FAKEJNI_SLOT(NewWeakGlobalRef),
    FAKEJNI_SLOT(GetDirectBufferAddress),
};
#undef FAKEJNI_SLOT

// Names the slot when it is in kSlotNames, else prints its number; aborting makes the test fail at
// once instead of running on a call the fake cannot answer.
[[noreturn]] void abortOnUnexpectedCall(std::size_t slot) {
  const char* name = nullptr;
  for (const SlotName& known : kSlotNames) {
    if (known.slot == slot) name = known.name;
  }
  if (name != nullptr) {
    std::fprintf(stderr, "\nFakeJniEnv: unexpected JNI call %s\n", name);
  } else {
    std::fprintf(stderr, "\nFakeJniEnv: unexpected JNI call, function table slot %u (see jni.h)\n",
                 static_cast<unsigned>(slot));
  }
  // Flushed first so the message is not lost when abort ends the process.
  std::fflush(stderr);
  std::abort();
}

// It never returns, so its signature need not match the slot's (stdcall cleanup never happens).
template <std::size_t Slot>
void JNICALL unexpectedCall(JNIEnv*) {
  // Slot is a template argument, so each table slot gets its own function that knows its index.
  abortOnUnexpectedCall(Slot);
}

// Builds one handler per slot index and copies them over the whole table at once; Slots runs
// 0..kSlots-1, so the handler array is exactly the table's size, and the static_assert checks each
// entry is pointer-sized.
template <std::size_t... Slots>
void fillWithUnexpected(JNINativeInterface_* table, std::index_sequence<Slots...>) {
  using Unexpected = void(JNICALL*)(JNIEnv*);
  char* raw = reinterpret_cast<char*>(table);
  const Unexpected handlers[] = {&unexpectedCall<Slots>...};
  static_assert(sizeof(Unexpected) == sizeof(void*), "function table slots are pointers");
  std::memcpy(raw, handlers, sizeof handlers);
}

// ---- The functions native methods of the Velmora class may use ---------------------------------

jclass JNICALL fakeFindClass(JNIEnv* env, const char* name) {
  State& state = State::of(env);
  state.record("FindClass", quoted(name), false);
  FakeObject* found = name != nullptr ? state.findClass(name) : nullptr;
  // An injected failure and an unknown name both return null with NoClassDefFoundError pending; a
  // null name gives an empty message.
  if (state.fails(VmFailure::FindClass) || found == nullptr) {
    state.returnedNull();
    state.raise("java/lang/NoClassDefFoundError", name != nullptr ? name : "");
    return nullptr;
  }
  return reinterpret_cast<jclass>(found);
}

jint JNICALL fakeThrowNew(JNIEnv* env, jclass clazz, const char* message) {
  State& state = State::of(env);
  state.record("ThrowNew", state.describe(clazz, "ThrowNew") + ", " + quoted(message), false);
  FakeObject* object = state.find(clazz);
  // Anything but a throwable class is a violation: -1 comes back and no exception is raised.
  if (object == nullptr || object->kind != FakeObject::Kind::Class || !object->throwable) {
    state.violations.push_back("ThrowNew needs a Throwable class");
    return -1;
  }
  state.raise(object->name, message != nullptr ? message : "");
  return 0;
}

// Returns the one shared throwable object whatever is pending, or null when nothing is.
jthrowable JNICALL fakeExceptionOccurred(JNIEnv* env) {
  State& state = State::of(env);
  state.record("ExceptionOccurred", "", true);
  if (!state.pending) return nullptr;
  if (state.pendingThrowable == nullptr) {
    state.pendingThrowable = state.add(FakeObject::Kind::Throwable, "pending exception");
  }
  return reinterpret_cast<jthrowable>(state.pendingThrowable);
}

void JNICALL fakeExceptionClear(JNIEnv* env) {
  State& state = State::of(env);
  state.record("ExceptionClear", "", true);
  state.pending = false;
  state.pendingClass.clear();
  state.pendingMessage.clear();
}

jboolean JNICALL fakeExceptionCheck(JNIEnv* env) {
  State& state = State::of(env);
  state.record("ExceptionCheck", "", true);
  return state.pending ? JNI_TRUE : JNI_FALSE;
}

// Only logs; the object stays live, so deleting the same reference twice is not flagged.
void JNICALL fakeDeleteLocalRef(JNIEnv* env, jobject object) {
  State& state = State::of(env);
  state.record("DeleteLocalRef", state.describe(object, "DeleteLocalRef"), true);
}

jclass JNICALL fakeGetObjectClass(JNIEnv* env, jobject object) {
  State& state = State::of(env);
  state.record("GetObjectClass", state.describe(object, "GetObjectClass"), false);
  // The injected failure is checked before the argument, so it raises OutOfMemoryError even for a
  // wrong object.
  if (state.fails(VmFailure::GetObjectClass)) {
    state.returnedNull();
    state.raise("java/lang/OutOfMemoryError", "no room for a local reference");
    return nullptr;
  }
  // A wrong object is a violation, and the null it returns comes with no exception pending.
  if (object == nullptr || object != reinterpret_cast<jobject>(state.velmoraObject)) {
    state.violations.push_back("GetObjectClass on something other than the Velmora object");
    return nullptr;
  }
  return reinterpret_cast<jclass>(state.velmoraClass);
}

jfieldID JNICALL fakeGetFieldID(JNIEnv* env, jclass clazz, const char* name, const char* sig) {
  State& state = State::of(env);
  state.record("GetFieldID",
               state.describe(clazz, "GetFieldID") + ", " + quoted(name) + ", " + quoted(sig),
               false);
  // A null class is a violation with no exception, unlike a class that lacks the field.
  if (clazz == nullptr) {
    state.violations.push_back("GetFieldID with a null class");
    return nullptr;
  }
  const bool isHandle = clazz == reinterpret_cast<jclass>(state.velmoraClass) && name != nullptr &&
                        std::strcmp(name, "_handle") == 0 && sig != nullptr &&
                        std::strcmp(sig, "I") == 0;
  if (!isHandle || state.fails(VmFailure::GetFieldID)) {
    state.returnedNull();
    state.raise("java/lang/NoSuchFieldError", name != nullptr ? name : "");
    return nullptr;
  }
  // The token's address is the field ID, so SetIntField can recognise it by comparison.
  return reinterpret_cast<jfieldID>(&state.handleFieldToken);
}

void JNICALL fakeSetIntField(JNIEnv* env, jobject object, jfieldID field, jint value) {
  State& state = State::of(env);
  const bool isHandle = field == reinterpret_cast<jfieldID>(&state.handleFieldToken);
  state.record("SetIntField",
               state.describe(object, "SetIntField") + ", " +
                   (isHandle           ? "_handle"
                    : field == nullptr ? "null"
                                       : "<foreign field>") +
                   ", " + std::to_string(static_cast<long>(value)),
               false);
  // Anything but the Velmora object with the _handle ID is a violation and leaves the stored value
  // unchanged.
  if (!isHandle || object != reinterpret_cast<jobject>(state.velmoraObject)) {
    state.violations.push_back("SetIntField needs the Velmora object and its _handle field");
    return;
  }
  state.handleValue = value;
  // Counted so a test can tell a write happened even when it stored the value already there.
  ++state.handleWrites;
}

// Shared check of the array argument; a null result has already logged a violation.
FakeObject* byteArray(State& state, jarray array, const char* function) {
  FakeObject* object = state.find(array);
  if (object == nullptr || object->kind != FakeObject::Kind::ByteArray) {
    state.violations.push_back(std::string(function) + " needs a byte array");
    return nullptr;
  }
  return object;
}

jsize JNICALL fakeGetArrayLength(JNIEnv* env, jarray array) {
  State& state = State::of(env);
  state.record("GetArrayLength", state.describe(array, "GetArrayLength"), false);
  FakeObject* object = byteArray(state, array, "GetArrayLength");
  // A bad array gives length 0 with a violation and no exception.
  return object != nullptr ? static_cast<jsize>(object->bytes.size()) : 0;
}

jbyte* JNICALL fakeGetByteArrayElements(JNIEnv* env, jbyteArray array, jboolean* isCopy) {
  State& state = State::of(env);
  state.record("GetByteArrayElements",
               state.describe(array, "GetByteArrayElements") +
                   ", isCopy=" + (isCopy == nullptr ? "null" : "pointer"),
               false);
  FakeObject* object = byteArray(state, array, "GetByteArrayElements");
  if (object == nullptr) return nullptr;
  // The injected failure is checked only after the array proves valid, and raises
  // OutOfMemoryError.
  if (state.fails(VmFailure::GetByteArrayElements)) {
    state.returnedNull();
    state.raise("java/lang/OutOfMemoryError", "no room for the elements");
    return nullptr;
  }
  auto lease = std::make_unique<ElementLease>();
  lease->array = object;
  // Guards are filled first and the elements copied over the middle; an empty array still gets 32
  // guard bytes and a pointer 16 bytes in.
  lease->buffer.assign(object->bytes.size() + 2 * kGuardBytes, kGuardPattern);
  if (!object->bytes.empty()) {
    std::memcpy(lease->elements(), object->bytes.data(), object->bytes.size());
  }
  // The elements are always a copy, so changes reach the array only on release.
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  state.leases.push_back(std::move(lease));
  return state.leases.back()->elements();
}

std::string releaseModeName(jint mode) {
  switch (mode) {
    case 0:
      return "0";
    case JNI_COMMIT:
      return "JNI_COMMIT";
    case JNI_ABORT:
      return "JNI_ABORT";
    default:
      return std::to_string(static_cast<long>(mode));
  }
}

void JNICALL fakeReleaseByteArrayElements(JNIEnv* env, jbyteArray array, jbyte* elements,
                                          jint mode) {
  State& state = State::of(env);
  // Releasing is one of the few calls JNI allows while an exception is pending.
  state.record("ReleaseByteArrayElements",
               state.describe(array, "ReleaseByteArrayElements") + ", " + releaseModeName(mode),
               true);
  FakeObject* object = byteArray(state, array, "ReleaseByteArrayElements");
  if (object == nullptr) return;
  ElementLease* lease = nullptr;
  // The last matching lease that is still held wins.
  for (auto& candidate : state.leases) {
    if (candidate->array == object && candidate->elements() == elements && !candidate->released) {
      lease = candidate.get();
    }
  }
  // A pointer never handed out for this array, or one already released, is a violation and changes
  // nothing.
  if (lease == nullptr) {
    state.violations.push_back("ReleaseByteArrayElements(" + object->name +
                               ") with elements not held (never obtained or already released)");
    return;
  }
  // Guards are checked before the mode, so a write outside the array is reported even with a bad
  // mode.
  const std::string damage = lease->damage();
  if (!damage.empty()) state.violations.push_back(damage);
  // An unknown mode copies nothing back and keeps the lease held, so problems() also reports it as
  // never released.
  if (mode != 0 && mode != JNI_COMMIT && mode != JNI_ABORT) {
    state.violations.push_back("ReleaseByteArrayElements with unknown mode " +
                               std::to_string(static_cast<long>(mode)));
    return;
  }
  // Mode 0 and JNI_COMMIT copy the elements back; JNI_ABORT drops them.
  if (mode != JNI_ABORT && lease->length() > 0) {
    std::memcpy(object->bytes.data(), lease->elements(), lease->length());
  }
  // After JNI_COMMIT the lease stays held and needs a later release with mode 0 or JNI_ABORT.
  if (mode != JNI_COMMIT) lease->released = true;
}

}  // namespace

FakeJniEnv::FakeJniEnv(int (*foreignCallCount)()) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.foreignCallCount = foreignCallCount;
  // Slot count, taken as the table's size over pointer size.
  constexpr std::size_t kSlots = sizeof(JNINativeInterface_) / sizeof(void*);
  // Every slot first aborts; the assignments below then install the fakes.
  fillWithUnexpected(&state.table, std::make_index_sequence<kSlots>());
  state.table.FindClass = &fakeFindClass;
  state.table.ThrowNew = &fakeThrowNew;
  state.table.ExceptionOccurred = &fakeExceptionOccurred;
  state.table.ExceptionClear = &fakeExceptionClear;
  state.table.ExceptionCheck = &fakeExceptionCheck;
  state.table.DeleteLocalRef = &fakeDeleteLocalRef;
  state.table.GetObjectClass = &fakeGetObjectClass;
  state.table.GetFieldID = &fakeGetFieldID;
  state.table.SetIntField = &fakeSetIntField;
  state.table.GetArrayLength = &fakeGetArrayLength;
  state.table.GetByteArrayElements = &fakeGetByteArrayElements;
  state.table.ReleaseByteArrayElements = &fakeReleaseByteArrayElements;
  // Ties the env to the table and the Holder to this State, which of() needs.
  state.holder.env.functions = &state.table;
  state.holder.state = &state;

  // The only classes FindClass can find; Exception and NullPointerException are throwable, the
  // Velmora class is not.
  state.add(FakeObject::Kind::Class, "java/lang/Exception", true);
  state.add(FakeObject::Kind::Class, "java/lang/NullPointerException", true);
  state.velmoraClass = state.add(FakeObject::Kind::Class, kVelmoraClass);
  state.velmoraObject = state.add(FakeObject::Kind::Velmora, "velmora");
}

FakeJniEnv::~FakeJniEnv() = default;

JNIEnv* FakeJniEnv::env() {
  return &state_->holder.env;
}

jobject FakeJniEnv::velmora() {
  return reinterpret_cast<jobject>(state_->velmoraObject);
}

// Sets the field as Java code would before the call; handleFieldWrites() does not count this.
void FakeJniEnv::setHandleField(jint value) {
  state_->handleValue = value;
}

jint FakeJniEnv::handleField() const {
  return state_->handleValue;
}

int FakeJniEnv::handleFieldWrites() const {
  return state_->handleWrites;
}

// The name shows in the log and in violation messages about this array.
jbyteArray FakeJniEnv::newByteArray(const std::string& name,
                                    const std::vector<std::uint8_t>& contents) {
  FakeObject* array = state_->add(FakeObject::Kind::ByteArray, name);
  array->bytes = contents;
  return reinterpret_cast<jbyteArray>(array);
}

std::vector<std::uint8_t> FakeJniEnv::contents(jbyteArray array) const {
  FakeObject* object = state_->find(array);
  // A reference this env never made yields an empty vector.
  return object != nullptr ? object->bytes : std::vector<std::uint8_t>();
}

// The failure stays on for every later call of that function for the life of this env.
void FakeJniEnv::injectFailure(VmFailure failure) {
  state_->failing[static_cast<int>(failure)] = true;
}

bool FakeJniEnv::exceptionPending() const {
  return state_->pending;
}

std::string FakeJniEnv::pendingExceptionClass() const {
  return state_->pendingClass;
}

std::string FakeJniEnv::pendingExceptionMessage() const {
  return state_->pendingMessage;
}

// Lets a test enter a native method with an exception already pending.
void FakeJniEnv::raisePending(const std::string& className, const std::string& message) {
  state_->raise(className, message);
}

const std::vector<JniCall>& FakeJniEnv::calls() const {
  return state_->calls;
}

std::vector<std::string> FakeJniEnv::problems() const {
  // Violations logged so far, then for each lease still held a never-released entry and any guard
  // damage; released leases had their damage reported when released.
  std::vector<std::string> found = state_->violations;
  for (const auto& lease : state_->leases) {
    if (lease->released) continue;
    found.push_back("elements of " + lease->array->name + " never released");
    const std::string damage = lease->damage();
    if (!damage.empty()) found.push_back(damage);
  }
  return found;
}

}  // namespace fakejni
