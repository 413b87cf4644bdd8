// The operating-system services of platform.h on Linux.
#include "transport/platform.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

namespace vcan {

static pthread_once_t initializeOnce = PTHREAD_ONCE_INIT;
static void (*pendingInitializer)(void) = nullptr;

static void runInitializer() {
  __atomic_load_n(&pendingInitializer, __ATOMIC_ACQUIRE)();
}

void platformInitializeOnce(void (*init)(void)) {
  // pthread_once takes no argument; the initializer is the same on every call, so storing it
  // before the call is harmless even when several threads race here.
  __atomic_store_n(&pendingInitializer, init, __ATOMIC_RELEASE);
  pthread_once(&initializeOnce, runInitializer);
}

uint64_t platformMonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t platformMonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

int32_t platformProcessId() {
  return static_cast<int32_t>(getpid());
}

// A zombie still answers kill(pid, 0), but it will never touch the bus again.
static bool isZombie(int32_t pid) {
  char path[40];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = fopen(path, "r");
  if (file == nullptr) return false;  // no /proc: trust kill()
  char line[512];
  const size_t length = fread(line, 1, sizeof line - 1, file);
  fclose(file);
  line[length] = '\0';
  // "pid (command) state ...": the command may hold anything, so look after its last ')'.
  const char* close = nullptr;
  for (const char* c = line; *c != '\0'; ++c) {
    if (*c == ')') close = c;
  }
  return close != nullptr && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X');
}

bool platformProcessGone(int32_t pid) {
  if (pid <= 0) return true;
  if (kill(pid, 0) == -1 && errno == ESRCH) return true;
  return isZombie(pid);  // EPERM: alive, but someone else's
}

void platformKillSelf() {
  kill(getpid(), SIGKILL);
  for (;;) pause();
}

void platformOnForkChild(void (*handler)(void)) {
  pthread_atfork(nullptr, nullptr, handler);
}

}  // namespace vcan
