// POSIX and Windows behind platform.h.
#include "platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#endif

namespace vcan {

#if defined(_WIN32)

static INIT_ONCE initializeOnce = INIT_ONCE_STATIC_INIT;

static BOOL CALLBACK runInitializer(PINIT_ONCE, PVOID parameter, PVOID*) {
  reinterpret_cast<void (*)(void)>(parameter)();
  return TRUE;
}

void platformInitializeOnce(void (*init)(void)) {
  InitOnceExecuteOnce(&initializeOnce, runInitializer, reinterpret_cast<PVOID>(init), nullptr);
}

uint64_t platformMonotonicMs() {
  return GetTickCount64();
}
uint64_t platformMonotonicNs() {
  // The counter ticks at its own frequency (10 MHz on current Windows and under wine), split so
  // that the conversion to nanoseconds cannot overflow.
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart);
  const uint64_t per_second = static_cast<uint64_t>(frequency.QuadPart);
  return ticks / per_second * 1000000000u + ticks % per_second * 1000000000u / per_second;
}

int32_t platformProcessId() {
  return static_cast<int32_t>(GetCurrentProcessId());
}
bool platformProcessGone(int32_t pid) {
  if (pid <= 0) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  // No such process; "access denied" means it runs (under another account).
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  // A process that has exited stays in the table while anybody holds a handle to it.
  const bool exited = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return exited;
}
void platformKillSelf() {
  TerminateProcess(GetCurrentProcess(), 137);
  for (;;) {
  }
}
void platformOnForkChild(void (*)(void)) {}

#else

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

#endif

}  // namespace vcan
