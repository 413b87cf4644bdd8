// The SocketCAN CANlib's cost beside the raw socket calls it wraps, on vcan0 (run in the VM by
// the socketcan_bench step): an empty canRead against a non-blocking recv on a CAN_RAW socket,
// and canWrite against a write of the same frame. Prints nanoseconds per call and the ratio.
// The raw socket has the library's socket options (own echoes, error frames, drop count, time
// stamps), so both sides ask the kernel for the same work per frame; an empty canRead is also
// shown beside a raw recvmsg, the call the library makes.
//
// Usage: socketcan_calls_bench              the comparison (vcan0 must be up)
//        socketcan_calls_bench --empty-reads N   only N empty canReads (for counting system calls)
#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "canlib.h"

namespace {

constexpr int kRounds = 15;
constexpr int kReadsPerRound = 20000;
constexpr int kWritesPerRound = 200;  // fewer than the socket queues hold

double nowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

int rawSocket(const char* name) {
  const int fd = socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK, CAN_RAW);
  const int on = 1;
  const can_err_mask_t errors = CAN_ERR_MASK;
  setsockopt(fd, SOL_CAN_RAW, CAN_RAW_RECV_OWN_MSGS, &on, sizeof on);
  setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof errors);
  setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
  sockaddr_can address = {};
  address.can_family = AF_CAN;
  address.can_ifindex = static_cast<int>(if_nametoindex(name));
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    perror("socketcan_calls_bench: raw CAN socket on vcan0");
    exit(2);
  }
  return fd;
}

CanHandle canlibHandle() {
  setenv("VELMORA_SOCKETCAN_INTERFACES", "vcan0", 1);
  canInitializeLibrary();
  const CanHandle handle = canOpenChannel(0, 0);
  if (handle < 0 || canBusOn(handle) != canOK) {
    fprintf(stderr, "socketcan_calls_bench: cannot open vcan0 through the library (%d)\n", handle);
    exit(2);
  }
  return handle;
}

void drain(int fd, CanHandle handle) {
  can_frame frame;
  while (recv(fd, &frame, sizeof frame, MSG_DONTWAIT) > 0) {
  }
  while (canRead(handle, nullptr, nullptr, nullptr, nullptr, nullptr) == canOK) {
  }
}

double median(double* values, int count) {
  std::sort(values, values + count);
  return values[count / 2];
}

void report(const char* what, double library_ns, double raw_ns, const char* raw_what) {
  const double ratio = library_ns / raw_ns;
  printf("%-14s %8.0f ns   %-22s %8.0f ns   ratio %.3f   goal <= 1.10: %s\n", what, library_ns,
         raw_what, raw_ns, ratio, ratio <= 1.10 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const CanHandle handle = canlibHandle();
  if (argc == 3 && strcmp(argv[1], "--empty-reads") == 0) {
    const long count = atol(argv[2]);
    for (long i = 0; i < count; ++i) canRead(handle, nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  const int fd = rawSocket("vcan0");
  can_frame frame = {};
  frame.can_id = 0x123;
  frame.len = 8;
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  memcpy(frame.data, data, 8);

  double read_library[kRounds], read_raw[kRounds], read_rawmsg[kRounds], write_library[kRounds],
      write_raw[kRounds];
  // Rounds alternate between the two, so drift on a shared machine hits both alike.
  for (int round = 0; round < kRounds; ++round) {
    drain(fd, handle);
    double start = nowNs();
    for (int i = 0; i < kReadsPerRound; ++i) {
      canRead(handle, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    read_library[round] = (nowNs() - start) / kReadsPerRound;
    start = nowNs();
    for (int i = 0; i < kReadsPerRound; ++i) recv(fd, &frame, sizeof frame, MSG_DONTWAIT);
    read_raw[round] = (nowNs() - start) / kReadsPerRound;
    start = nowNs();
    for (int i = 0; i < kReadsPerRound; ++i) {
      iovec data_vector = {&frame, sizeof frame};
      char control[64];
      msghdr message = {};
      message.msg_iov = &data_vector;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      recvmsg(fd, &message, MSG_DONTWAIT);
    }
    read_rawmsg[round] = (nowNs() - start) / kReadsPerRound;

    frame.can_id = 0x123;
    frame.len = 8;
    start = nowNs();
    for (int i = 0; i < kWritesPerRound; ++i) {
      if (canWrite(handle, 0x123, data, 8, canMSG_STD) != canOK) {
        fprintf(stderr, "socketcan_calls_bench: canWrite failed\n");
        return 2;
      }
    }
    write_library[round] = (nowNs() - start) / kWritesPerRound;
    canWriteSync(handle, 1000);
    drain(fd, handle);
    start = nowNs();
    for (int i = 0; i < kWritesPerRound; ++i) {
      if (write(fd, &frame, sizeof frame) != sizeof frame) {
        perror("socketcan_calls_bench: write");
        return 2;
      }
    }
    write_raw[round] = (nowNs() - start) / kWritesPerRound;
    drain(fd, handle);
  }
  printf("SocketCAN CANlib on vcan0, median of %d rounds (%d reads, %d writes each):\n", kRounds,
         kReadsPerRound, kWritesPerRound);
  report("canRead empty", median(read_library, kRounds), median(read_raw, kRounds),
         "recv, non-blocking");
  report("canRead empty", median(read_library, kRounds), median(read_rawmsg, kRounds),
         "recvmsg, non-blocking");
  report("canWrite", median(write_library, kRounds), median(write_raw, kRounds), "write");
  canClose(handle);
  close(fd);
  return 0;
}
