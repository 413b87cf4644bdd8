// The bus shared between the processes of one user (Windows): a named file mapping backed by the
// paging file, with a named mutex as its lock, both in the session's Local\ namespace and named
// after the bus and the user's SID. The first process creates and sets up the bus; a process
// that finds one checks that it belongs to this user and is laid out as this library lays it out.
// A named object lives while some process has it open, so the bus goes with its last program.
#include "transport/bus_segment.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bus/bus_storage.h"
#include "transport/windows/windows_bus_objects.h"
#include "transport/windows/windows_user_security.h"

namespace vcan {

namespace {

// Windows limits object names to MAX_PATH; this leaves room for the SID and the suffixes.
constexpr size_t kMaxNameLength = 128;
// How long a process waits for another one that is still setting the bus up.
constexpr DWORD kCreationWaitMs = 2000;

UserSecurity security;  // referenced by the wake-up objects for the life of the process
char objectPrefix[MAX_PATH];

struct BusName {
  char text[kMaxNameLength + 1];
  bool private_bus;  // the name held "%p"
};

// The name from VCAN_BUS_ENV ("velmora" when unset or empty), "%p" replaced by the process id;
// false when it cannot name a bus.
bool busNameFromEnvironment(BusName* name) {
  char given[kMaxNameLength + 2];
  const DWORD given_length = GetEnvironmentVariableA(VCAN_BUS_ENV, given, sizeof given);
  name->private_bus = false;
  if (given_length == 0) {
    snprintf(name->text, sizeof name->text, "velmora");
    return true;
  }
  size_t length = 0;
  bool too_long = given_length >= sizeof given;
  for (const char* c = given; !too_long && *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 'p') {
      const int written = snprintf(name->text + length, sizeof name->text - length, "%lu",
                                   static_cast<unsigned long>(GetCurrentProcessId()));
      length += static_cast<size_t>(written);
      name->private_bus = true;
      ++c;
    } else if (length < sizeof name->text) {
      name->text[length++] = *c;
    } else {
      length = sizeof name->text;
    }
    too_long = length > kMaxNameLength;
  }
  if (too_long) {
    reportUnusableBus(given_length < sizeof given ? given : "(long name)",
                      "%s is longer than %u characters", VCAN_BUS_ENV,
                      static_cast<unsigned>(kMaxNameLength));
    return false;
  }
  name->text[length] = '\0';
  if (strpbrk(name->text, "\\/") != nullptr) {
    reportUnusableBus(name->text, "%s must not hold '\\' or '/'", VCAN_BUS_ENV);
    return false;
  }
  return true;
}

// A kernel object of the bus, created when missing; an existing one must be this user's.
HANDLE openBusObject(const char* bus, const char* kind, HANDLE created, bool existed) {
  if (created == nullptr) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      reportUnusableBus(bus, "%s.%s belongs to another user; pick another %s", objectPrefix, kind,
                        VCAN_BUS_ENV);
    } else {
      reportUnusableBus(bus, "cannot create %s.%s (error %lu)", objectPrefix, kind, error);
    }
    return nullptr;
  }
  if (existed && !ownedByUser(created, security)) {
    reportUnusableBus(bus, "%s.%s belongs to another user; pick another %s", objectPrefix, kind,
                      VCAN_BUS_ENV);
    CloseHandle(created);
    return nullptr;
  }
  return created;
}

HANDLE createMutex(const char* bus, const char* kind) {
  char name[MAX_PATH];
  snprintf(name, sizeof name, "%s.%s", objectPrefix, kind);
  HANDLE mutex = CreateMutexA(&security.attributes, FALSE, name);
  return openBusObject(bus, kind, mutex,
                       mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS);
}

// The bytes a view really maps (whole pages): a mapping that someone else made may be smaller
// than a bus.
size_t mappedSize(const void* view) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(view, &info, sizeof info) == 0) return 0;
  return info.RegionSize;
}

void setUp(BusState* state) {
  memset(state, 0, sizeof *state);  // may hold what a process that died setting it up left
  setUpNewSegment(*state);
}

// True when the bus in `view` is one this library can use; says why on stderr when not.
bool usable(const char* bus, const BusState* state, size_t mapped) {
  const SegmentHeader& header = state->header;
  if (mapped < sizeof(SegmentHeader) || header.magic != kSegmentMagic) {
    reportUnusableBus(bus, "%s.bus is not a virtual CANlib bus; pick another %s", objectPrefix,
                      VCAN_BUS_ENV);
    return false;
  }
  // The layout is the same for 32-bit and 64-bit programs: the pointer width does not matter.
  if (header.format_version != kSegmentFormatVersion || header.size != sizeof(BusState) ||
      mapped < sizeof(BusState)) {
    reportUnusableBus(
        bus,
        "made by an incompatible virtual CANlib (format %u, %llu bytes; this one needs format "
        "%u, %u bytes); end the programs that use it, or pick another %s",
        header.format_version, static_cast<unsigned long long>(header.size), kSegmentFormatVersion,
        static_cast<unsigned>(sizeof(BusState)), VCAN_BUS_ENV);
    return false;
  }
  return true;
}

// A bus of this process alone: unnamed objects, which nobody else can open.
BusState* attachPrivateBus() {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(BusState), nullptr);
  void* view = mapping == nullptr ? nullptr : MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view == nullptr) return nullptr;
  useWindowsBusObjects(WindowsBusObjects{nullptr, view, nullptr, nullptr});
  BusState* state = static_cast<BusState*>(view);
  setUp(state);
  return state;
}

// Maps the named bus with the setup mutex held; creates it, or checks the one that is there.
BusState* mapSharedBus(const char* bus, HANDLE lock) {
  char name[MAX_PATH];
  snprintf(name, sizeof name, "%s.bus", objectPrefix);
  HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, &security.attributes, PAGE_READWRITE, 0,
                                      sizeof(BusState), name);
  const bool existed = created != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  HANDLE mapping = openBusObject(bus, "bus", created, existed);
  if (mapping == nullptr) return nullptr;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view == nullptr) {
    reportUnusableBus(bus, "cannot map %s (error %lu)", name, GetLastError());
    CloseHandle(mapping);
    return nullptr;
  }
  BusState* state = static_cast<BusState*>(view);
  const size_t mapped = mappedSize(view);
  // Not ready: made by a process that died setting it up (it held the setup mutex, which is
  // ours now), so nobody can have joined it yet.
  const bool fresh = !existed || (mapped >= sizeof(BusState) &&
                                  __atomic_load_n(&state->header.ready, __ATOMIC_ACQUIRE) == 0);
  if (!fresh && !usable(bus, state, mapped)) {
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return nullptr;
  }
  // The mapping stays open with the view: the name lives as long as some process holds it.
  useWindowsBusObjects(WindowsBusObjects{lock, view, objectPrefix, &security});
  if (fresh) {
    setUp(state);
    return state;
  }
  // A header that is right may still come with indices or positions out of bounds (a stray
  // writer, a crash of an older build).
  if (joinedBusSound(*state)) return state;
  reportUnusableBus(bus,
                    "%s.bus is damaged (an index, count or queue position out of bounds); end "
                    "the programs that use it, or pick another %s",
                    objectPrefix, VCAN_BUS_ENV);
  useWindowsBusObjects(WindowsBusObjects{});  // the bus of this process alone takes its own lock
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return nullptr;
}

}  // namespace

BusState* attachBusSegment() {
  BusName name;
  if (!busNameFromEnvironment(&name)) return nullptr;
  if (name.private_bus) {
    BusState* state = attachPrivateBus();
    if (state == nullptr)
      reportUnusableBus(name.text, "cannot make a private bus (error %lu)", GetLastError());
    return state;
  }
  if (!loadUserSecurity(&security)) {
    reportUnusableBus(name.text, "cannot read this process's user (error %lu)", GetLastError());
    return nullptr;
  }
  snprintf(objectPrefix, sizeof objectPrefix, "Local\\%s.%s", name.text, security.sid_text);

  HANDLE setup = createMutex(name.text, "setup");
  if (setup == nullptr) return nullptr;
  const DWORD waited = WaitForSingleObject(setup, kCreationWaitMs);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    reportUnusableBus(name.text, "another process has been setting it up for %lu ms",
                      static_cast<unsigned long>(kCreationWaitMs));
    CloseHandle(setup);
    return nullptr;
  }
  BusState* state = nullptr;
  HANDLE lock = createMutex(name.text, "lock");
  if (lock != nullptr) {
    state = mapSharedBus(name.text, lock);
    if (state == nullptr) CloseHandle(lock);
  }
  ReleaseMutex(setup);
  CloseHandle(setup);
  return state;
}

}  // namespace vcan
