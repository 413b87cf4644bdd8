// Plays java.exe on Windows, where no JVM can run in our tests: it loads VelmoraJava.dll
// as the VM does (a plain LoadLibrary of the full path), imports no CANlib of its own, and calls
// the four entry points through the recording fake JNI environment, as a small Java program
// would: two Velmora objects on channels 0 and 1, one frame from the first to the second, both
// closed. It prints what each call did, so a test can tell which canlib32.dll answered.
//
// Usage: java_like_host.exe [--preload CANLIB32_DLL] VELMORA_DLL
//   --preload  load this canlib32.dll by its full path first, as the natives-jar loader and the
//              velmora-can.cmd launcher do to choose the virtual CANlib: Windows then resolves
//              VelmoraJava.dll's canlib32.dll import to the module already loaded.
// Exit: 0 all calls succeeded; 1 a call threw (the Java program would see the exception);
// 2 the native code misused JNI; 3 a DLL could not be loaded (the VM's UnsatisfiedLinkError);
// 4 bad command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "entry_points.h"
#include "fake_jni_env.h"

namespace {

constexpr jint kBitrate = 500000;
constexpr jint kFrameId = 0x123;

// The full path of the canlib32.dll this process has loaded, or "none".
std::string loadedCanlib() {
  HMODULE canlib = GetModuleHandleA("canlib32.dll");
  if (canlib == nullptr) return "none";
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(canlib, path, sizeof path);
  return length == 0 ? "unknown" : std::string(path, length);
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char byte[4];
  for (std::uint8_t value : bytes) {
    std::snprintf(byte, sizeof byte, "%s%02x", text.empty() ? "" : " ", value);
    text += byte;
  }
  return text;
}

// One Java program's Velmora object, in a fake VM of its own.
struct VelmoraObject {
  explicit VelmoraObject(const char* objectName) : name(objectName) {}
  fakejni::FakeJniEnv vm;
  const char* name;
};

// Prints the outcome of one call: the result, or the exception the Java caller would get.
// Returns false when an exception is pending.
bool report(VelmoraObject& object, const std::string& call, const std::string& result) {
  if (object.vm.exceptionPending()) {
    std::printf("%s %s: threw %s: %s\n", object.name, call.c_str(),
                object.vm.pendingExceptionClass().c_str(),
                object.vm.pendingExceptionMessage().c_str());
    return false;
  }
  std::printf("%s %s: %s\n", object.name, call.c_str(), result.c_str());
  return true;
}

int misuse(VelmoraObject& object) {
  std::vector<std::string> problems = object.vm.problems();
  for (const std::string& problem : problems) {
    std::printf("%s: JNI misuse: %s\n", object.name, problem.c_str());
  }
  return problems.empty() ? 0 : 2;
}

int run(const EntryPoints& velmora) {
  VelmoraObject sender("sender");
  VelmoraObject receiver("receiver");
  bool ok = true;
  VelmoraObject* objects[] = {&sender, &receiver};
  for (jint channel = 0; ok && channel < 2; ++channel) {
    VelmoraObject& object = *objects[channel];
    jboolean opened = velmora.init(object.vm.env(), object.vm.velmora(), channel, kBitrate);
    ok = report(object, "_init(" + std::to_string(channel) + ", " + std::to_string(kBitrate) + ")",
                opened ? "true" : "false") &&
         opened;
  }
  if (ok) {
    const std::vector<std::uint8_t> data{0x01, 0x02, 0x03};
    jbyteArray payload = sender.vm.newByteArray("data", data);
    jboolean sent = velmora.send(sender.vm.env(), sender.vm.velmora(), sender.vm.handleField(),
                                 kFrameId, JNI_FALSE, payload);
    ok = report(sender, "_send(0x123, " + hex(data) + ")", sent ? "true" : "false");
  }
  if (ok) {
    jbyteArray pdu = receiver.vm.newByteArray("rx_pdu", std::vector<std::uint8_t>(12, 0));
    jboolean got = JNI_FALSE;
    // The frame is on its way through the bus; a Java program would poll likewise.
    for (int attempt = 0; ok && !got && attempt < 100; ++attempt) {
      got = velmora.read(receiver.vm.env(), receiver.vm.velmora(), receiver.vm.handleField(), pdu);
      ok = !receiver.vm.exceptionPending();
      if (!got && ok) Sleep(10);
    }
    ok = report(receiver, "_read", got ? "true, " + hex(receiver.vm.contents(pdu)) : "false") && ok;
  }
  for (VelmoraObject* object : objects) {
    if (object->vm.handleFieldWrites() == 0 || object->vm.exceptionPending()) continue;
    velmora.close(object->vm.env(), object->vm.velmora(), object->vm.handleField());
    ok = report(*object, "_close", "done") && ok;
  }
  int problems = misuse(sender) | misuse(receiver);
  if (problems != 0) return problems;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* preload = nullptr;
  int next = 1;
  if (argc == 4 && std::string(argv[1]) == "--preload") {
    preload = argv[2];
    next = 3;
  }
  if (argc != next + 1) {
    std::fprintf(stderr, "usage: java_like_host.exe [--preload CANLIB32_DLL] VELMORA_DLL\n");
    return 4;
  }
  if (preload != nullptr && LoadLibraryA(preload) == nullptr) {
    std::printf("cannot load %s: Windows error %lu\n", preload, GetLastError());
    return 3;
  }
  EntryPoints velmora{};
  std::string error;
  bool loaded = loadEntryPointsFrom(argv[next], &velmora, &error);
  std::printf("canlib32.dll in use: %s\n", loadedCanlib().c_str());
  if (!loaded) {
    std::printf("%s\n", error.c_str());
    return 3;
  }
  int status = run(velmora);
  std::fflush(stdout);
  return status;
}
