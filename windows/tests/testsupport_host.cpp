// Plays a JVM loading the test support on Windows, where no JVM runs in our tests: it
// loads the virtual canlib32.dll and then VirtualCanlibJava.dll by their full paths, as the
// test-support jar's loader does, finds native methods under the undecorated names the JVM also
// looks up, and calls them with JNI's calling convention. A channel count set through the test
// support must be what canlib32.dll's canOpenChannel then offers: both work on one bus.
//
// Usage: testsupport_host.exe CANLIB32_DLL VIRTUAL_CANLIB_JAVA_DLL
// Exit: 0 as expected; 1 a result was wrong; 3 a DLL or function was not found; 4 bad usage.
#include <jni.h>
#include <windows.h>

#include <cstdio>

#include "canlib.h"

namespace {

using SetChannelCount = jint(JNICALL*)(JNIEnv*, jclass, jint);
using Reset = void(JNICALL*)(JNIEnv*, jclass);
constexpr int kChannelCounts[] = {2, 5};

template <typename Function>
bool find(HMODULE module, const char* name, Function* out) {
  *out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (*out == nullptr) std::fprintf(stderr, "testsupport_host: %s is not exported\n", name);
  return *out != nullptr;
}

HMODULE load(const char* path) {
  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) {
    std::fprintf(stderr, "testsupport_host: cannot load %s (error %lu)\n", path, GetLastError());
  }
  return module;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: testsupport_host.exe CANLIB32_DLL VIRTUAL_CANLIB_JAVA_DLL\n");
    return 4;
  }
  HMODULE canlib = load(argv[1]);
  HMODULE support = canlib == nullptr ? nullptr : load(argv[2]);
  if (support == nullptr) return 3;

  SetChannelCount setChannelCount;
  Reset reset;
  decltype(&canInitializeLibrary) initializeLibrary;
  decltype(&canOpenChannel) openChannel;
  decltype(&canClose) closeHandle;
  if (!find(support, "Java_com_tessivar_bms_can_kvaser_testing_VirtualCanlib_nativeSetChannelCount",
            &setChannelCount) ||
      !find(support, "Java_com_tessivar_bms_can_kvaser_testing_VirtualCanlib_nativeReset",
            &reset) ||
      !find(canlib, "canInitializeLibrary", &initializeLibrary) ||
      !find(canlib, "canOpenChannel", &openChannel) || !find(canlib, "canClose", &closeHandle)) {
    return 3;
  }

  // The JVM passes its JNIEnv and the class; these two methods use neither.
  int failures = 0;
  reset(nullptr, nullptr);
  initializeLibrary();
  for (int count : kChannelCounts) {
    const int set = static_cast<int>(setChannelCount(nullptr, nullptr, count));
    const int last = openChannel(count - 1, 0);
    const int beyond = openChannel(count, 0);
    std::printf("channel count %d: set %d, canOpenChannel(%d) = %d, canOpenChannel(%d) = %d\n",
                count, set, count - 1, last, count, beyond);
    if (set != canOK || last < 0 || beyond >= 0) failures++;
    if (last >= 0) closeHandle(last);
    if (beyond >= 0) closeHandle(beyond);
  }
  reset(nullptr, nullptr);
  std::printf(failures == 0 ? "ok: VirtualCanlibJava.dll steers the bus of canlib32.dll\n"
                            : "FAIL: the channel count set through VirtualCanlibJava.dll did not "
                              "reach canlib32.dll\n");
  return failures == 0 ? 0 : 1;
}
