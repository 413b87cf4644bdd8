// canWriteSync of the virtual canlib32.dll honours its timeout in milliseconds on Windows: with a
// frame nobody acknowledges, canWriteSync(h, 30) gives canERR_TIMEOUT after 30 ms, neither before
// nor many times later. The Windows clock under the wait counts in ticks of its own frequency.
// Exit: 0 as expected; 1 a wait was wrong; 2 the handle could not be set up.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "canlib.h"

namespace {

constexpr unsigned long kTimeoutMs = 30;
constexpr double kLatestMs = 1000;  // far beyond any scheduling delay, far below a unit mix-up

double nowMs() {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  // A bus of this process's own: no other program can acknowledge the frame.
  _putenv("VIRTUAL_CANLIB_BUS=velmora-write-sync-%p");
  canInitializeLibrary();
  const CanHandle handle = canOpenChannel(0, 0);
  unsigned char data[1] = {1};
  if (handle < 0 || canSetBusParams(handle, canBITRATE_500K, 0, 0, 0, 0, 0) != canOK ||
      canBusOn(handle) != canOK || canWrite(handle, 0x1, data, 1, canMSG_STD) != canOK) {
    std::fprintf(stderr, "write_sync_timeout: cannot open channel 0 and queue a frame\n");
    return 2;
  }
  int failures = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const double start = nowMs();
    const canStatus status = canWriteSync(handle, kTimeoutMs);
    const double waited = nowMs() - start;
    std::printf("canWriteSync(h, %lu) = %d after %.2f ms\n", kTimeoutMs, static_cast<int>(status),
                waited);
    if (status != canERR_TIMEOUT || waited < kTimeoutMs || waited > kLatestMs) failures++;
  }
  canClose(handle);
  std::printf(failures == 0 ? "ok\n" : "FAIL: canWriteSync did not wait its timeout\n");
  return failures == 0 ? 0 : 1;
}
