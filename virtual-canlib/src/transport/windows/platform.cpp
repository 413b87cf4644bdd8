// The operating-system services of platform.h on Windows.
#include "transport/platform.h"

#include <windows.h>

namespace vcan {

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

}  // namespace vcan
