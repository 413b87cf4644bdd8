// A node on the CAN bus that sees what the receive record cannot: each frame's length and flags.
// It opens a channel at 500 kbit/s through the nine CANlib calls, says "on bus" on stderr, and
// prints every frame it reads on stdout as ID#DATA (3 hex digits standard, 8 extended; "R" for a
// remote request, "E" for an error frame, then the data's exact length). It ends IDLE_MS after the
// last frame, or after 60 s without any.
//
// Usage: frame_receiver CHANNEL IDLE_MS
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "canlib.h"

namespace {

constexpr long long kNoFrameTimeoutMs = 60000;

long long nowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

int fail(const char* what, canStatus status) {
  char text[100] = "";
  canGetErrorText(status, text, sizeof text);
  fprintf(stderr, "frame_receiver: %s failed: %s (%d)\n", what, text, static_cast<int>(status));
  return 1;
}

void printFrame(long id, const unsigned char* data, unsigned int dlc, unsigned int flags) {
  printf((flags & canMSG_EXT) ? "%08lX#" : "%03lX#", id);
  if (flags & canMSG_RTR) printf("R");
  if (flags & canMSG_ERROR_FRAME) printf("E");
  for (unsigned int i = 0; i < dlc && i < 8; i++) printf("%02X", data[i]);
  printf("\n");
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: frame_receiver CHANNEL IDLE_MS\n");
    return 2;
  }
  const int channel = atoi(argv[1]);
  const long long idleMs = atoll(argv[2]);
  canInitializeLibrary();
  const CanHandle handle = canOpenChannel(channel, 0);
  if (handle < 0) return fail("canOpenChannel", static_cast<canStatus>(handle));
  canStatus status = canSetBusParams(handle, canBITRATE_500K, 0, 0, 0, 0, 0);
  if (status < 0) return fail("canSetBusParams", status);
  status = canBusOn(handle);
  if (status < 0) return fail("canBusOn", status);
  fprintf(stderr, "on bus\n");

  long long last = nowMs();
  long long limit = kNoFrameTimeoutMs;
  for (;;) {
    long id = 0;
    unsigned char data[8] = {};
    unsigned int dlc = 0, flags = 0;
    unsigned long time = 0;
    status = canRead(handle, &id, data, &dlc, &flags, &time);
    if (status == canOK) {
      printFrame(id, data, dlc, flags);
      last = nowMs();
      limit = idleMs;
    } else if (status == canERR_NOMSG) {
      if (nowMs() - last > limit) break;
      const timespec pause = {0, 200000};
      nanosleep(&pause, nullptr);
    } else {
      return fail("canRead", status);
    }
  }
  canClose(handle);
  return 0;
}
