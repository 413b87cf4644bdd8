// The shared-memory segment of a bus: its name, its creation by the first process, and the
// checks a later process makes before it trusts what it maps. POSIX only.
#include "transport/bus_segment.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "bus/bus_soundness.h"
#include "bus/bus_storage.h"
#include "transport/platform.h"

namespace vcan {

namespace {

constexpr size_t kMaxNameLength = 200;
// How long a process waits for another one that is still setting the segment up; that takes
// microseconds, unless the creator was stopped in the middle.
constexpr uint64_t kCreationWaitMs = 2000;

struct BusName {
  char shm[kMaxNameLength + 2];  // "/" and the name
  bool private_bus;              // the name held "%p"
};

// The name from VCAN_BUS_ENV, "%p" replaced by the process id; false when it cannot name a
// segment.
bool busNameFromEnvironment(BusName* name) {
  const char* text = getenv(VCAN_BUS_ENV);
  char expanded[kMaxNameLength + 1];
  size_t length = 0;
  name->private_bus = false;
  if (text == nullptr || *text == '\0') {
    length =
        static_cast<size_t>(snprintf(expanded, sizeof expanded, "%s%u", VCAN_DEFAULT_BUS_PREFIX,
                                     static_cast<unsigned>(getuid())));
  } else {
    for (const char* c = text; *c != '\0' && length <= kMaxNameLength; ++c) {
      if (c[0] == '%' && c[1] == 'p') {
        length += static_cast<size_t>(snprintf(expanded + length, sizeof expanded - length, "%d",
                                               static_cast<int>(getpid())));
        name->private_bus = true;
        ++c;
      } else {
        expanded[length++] = *c;
      }
      if (length >= sizeof expanded) length = kMaxNameLength + 1;  // too long; refused below
    }
    if (length > kMaxNameLength) {
      reportUnusableBus(text, "%s is longer than %zu characters", VCAN_BUS_ENV, kMaxNameLength);
      return false;
    }
    expanded[length] = '\0';
    if (strchr(expanded, '/') != nullptr || strcmp(expanded, ".") == 0 ||
        strcmp(expanded, "..") == 0) {
      reportUnusableBus(text, "%s must not hold '/' or be \".\" or \"..\"", VCAN_BUS_ENV);
      return false;
    }
  }
  snprintf(name->shm, sizeof name->shm, "/%s", expanded);
  return true;
}

BusState* mapState(int fd) {
  void* memory = mmap(nullptr, sizeof(BusState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<BusState*>(memory);
}

// The line for a segment whose memory cannot be reserved: for want of room, how much a bus
// needs and how much the file system holding /dev/shm has free (both in its blocks, as it
// allocates them), and how to make room.
void reportCannotReserve(const BusName& name, int fd, int error) {
  struct statvfs room;
  const bool room_known = fstatvfs(fd, &room) == 0 && room.f_frsize > 0;
  const unsigned long long block = room_known ? room.f_frsize : 1;
  const unsigned long long needed_kib = (sizeof(BusState) + block - 1) / block * block / 1024;
  if (error != ENOSPC) {
    reportUnusableBus(name.shm + 1, "cannot reserve the %llu KiB of /dev/shm%s: %s", needed_kib,
                      name.shm, strerror(error));
    return;
  }
  char free_text[32] = "?";
  if (room_known) {
    snprintf(free_text, sizeof free_text, "%llu",
             static_cast<unsigned long long>(room.f_bavail) * block / 1024);
  }
  reportUnusableBus(name.shm + 1,
                    "no room in /dev/shm: a bus needs %llu KiB, %s KiB is free there; free space "
                    "in /dev/shm (remove buses /dev/shm/<name> left by programs that are gone) "
                    "or give it more (a container's --shm-size)",
                    needed_kib, free_text);
}

// Reserves every page of a segment this process has just created, so that no later touch can
// fault (SIGBUS) for want of room. On tmpfs the file keeps size 0 until all of it is reserved,
// so a process that opens it meanwhile maps nothing and waits, as for any creator not finished.
bool reserveCreated(const BusName& name, int fd) {
  int error;
  do {
    error = posix_fallocate(fd, 0, sizeof(BusState));  // returns the error; errno is not set
  } while (error == EINTR);
  if (error == 0) return true;
  reportCannotReserve(name, fd, error);
  return false;
}

// Reserves whatever of a finished segment is not yet (a bus made sparse, by an older build or
// by hand), without changing its size. The Linux call itself, not posix_fallocate: where the
// file system cannot reserve, that one writes zeros over whatever pages read as zero, which
// others on the bus may be writing at that moment; there a segment is used as it is.
bool reserveJoined(const BusName& name, int fd) {
  int result;
  do {
    result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, sizeof(BusState));
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS) return true;
  reportCannotReserve(name, fd, errno);
  return false;
}

// Sets up a segment this process has just created; nobody else uses it before `ready`.
BusState* createState(const BusName& name, int fd) {
  if (!reserveCreated(name, fd)) return nullptr;
  BusState* state = mapState(fd);
  if (state == nullptr) {
    reportUnusableBus(name.shm + 1, "cannot map the segment: %s", strerror(errno));
    return nullptr;
  }
  setUpNewSegment(*state);
  return state;
}

// True when `name` still names the object open as `fd` (and not a newer one of that name).
bool stillNamed(int fd, const char* name) {
  const int current = shm_open(name, O_RDONLY, 0);
  if (current < 0) return false;
  struct stat ours, theirs;
  const bool same = fstat(fd, &ours) == 0 && fstat(current, &theirs) == 0 &&
                    ours.st_dev == theirs.st_dev && ours.st_ino == theirs.st_ino;
  close(current);
  return same;
}

// Only a segment of this user that nobody else may open is joined: anyone else who could write
// it could read the traffic, inject frames and set every index the library reads from it.
bool ownedByUs(const BusName& name, int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    reportUnusableBus(name.shm + 1, "cannot inspect the segment: %s", strerror(errno));
    return false;
  }
  const unsigned mode = static_cast<unsigned>(status.st_mode) & 07777u;
  if (status.st_uid == geteuid() && (mode & 0077u) == 0) return true;
  char buffer[1024];
  passwd entry;
  passwd* owner = nullptr;
  getpwuid_r(status.st_uid, &entry, buffer, sizeof buffer, &owner);
  reportUnusableBus(
      name.shm + 1,
      "/dev/shm%s belongs to user %s (uid %u) with mode %04o, but a bus is joined only when it "
      "is yours and open to nobody else; remove it (as its owner or root) once no program of "
      "yours uses it, or pick another %s",
      name.shm, owner != nullptr ? owner->pw_name : "?", static_cast<unsigned>(status.st_uid), mode,
      VCAN_BUS_ENV);
  return false;
}

enum class Joined { kAttached, kRefused, kRetry };

// Reads the header of an existing segment once its creator has finished; checks it describes
// the state this library lays out.
Joined joinState(const BusName& name, int fd, BusState** state) {
  const char* bus = name.shm + 1;
  const uint64_t deadline = platformMonotonicMs() + kCreationWaitMs;
  int32_t creator = 0;
  for (;;) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
      reportUnusableBus(bus, "cannot inspect the segment: %s", strerror(errno));
      return Joined::kRefused;
    }
    if (static_cast<uint64_t>(status.st_size) >= sizeof(SegmentHeader)) {
      void* memory = mmap(nullptr, sizeof(SegmentHeader), PROT_READ, MAP_SHARED, fd, 0);
      if (memory == MAP_FAILED) {
        reportUnusableBus(bus, "cannot map the segment: %s", strerror(errno));
        return Joined::kRefused;
      }
      const SegmentHeader* mapped = static_cast<const SegmentHeader*>(memory);
      const uint32_t ready = __atomic_load_n(&mapped->ready, __ATOMIC_ACQUIRE);
      const SegmentHeader header = *mapped;
      munmap(memory, sizeof(SegmentHeader));
      creator = header.creator_pid;
      if (ready) {
        if (header.magic != kSegmentMagic) {
          reportUnusableBus(bus, "/dev/shm%s is not a virtual CANlib bus; pick another %s",
                            name.shm, VCAN_BUS_ENV);
          return Joined::kRefused;
        }
        if (header.format_version != kSegmentFormatVersion || header.size != sizeof(BusState) ||
            static_cast<uint64_t>(status.st_size) != sizeof(BusState)) {
          reportUnusableBus(
              bus,
              "made by an incompatible virtual CANlib (format %u, %llu bytes; this one needs "
              "format %u, %zu bytes); remove /dev/shm%s once no program uses it, or pick "
              "another %s",
              header.format_version, static_cast<unsigned long long>(header.size),
              kSegmentFormatVersion, sizeof(BusState), name.shm, VCAN_BUS_ENV);
          return Joined::kRefused;
        }
        if (!reserveJoined(name, fd)) return Joined::kRefused;
        *state = mapState(fd);
        if (*state == nullptr) {
          reportUnusableBus(bus, "cannot map the segment: %s", strerror(errno));
          return Joined::kRefused;
        }
        return Joined::kAttached;
      }
    }
    // A creator that died half-way never finishes: nobody can have joined its segment.
    if (creator != 0 && platformProcessGone(creator)) break;
    if (platformMonotonicMs() >= deadline) {
      if (creator != 0) {
        reportUnusableBus(bus, "process %d has been setting it up for %llu ms",
                          static_cast<int>(creator),
                          static_cast<unsigned long long>(kCreationWaitMs));
        return Joined::kRefused;
      }
      break;  // not even its creator's pid in it: left by a process killed at once
    }
    usleep(1000);
  }
  if (stillNamed(fd, name.shm)) shm_unlink(name.shm);
  return Joined::kRetry;
}

// A segment whose header is right may still hold indices or positions out of bounds (a stray
// writer, a crash of an older build).
bool soundInside(const BusName& name, BusState* state) {
  if (joinedBusSound(*state)) return true;
  reportUnusableBus(name.shm + 1,
                    "/dev/shm%s is damaged (an index, count or queue position out of bounds); "
                    "remove it once no program uses it, or pick another %s",
                    name.shm, VCAN_BUS_ENV);
  return false;
}

}  // namespace

void detachBusSegment(BusState* state) {
  munmap(state, sizeof(BusState));
}

BusState* attachBusSegment() {
  BusName name;
  if (!busNameFromEnvironment(&name)) return nullptr;
  const char* bus = name.shm + 1;
  // Each round either attaches, refuses, or removed a leftover that was in the way.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = shm_open(name.shm, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      BusState* state = createState(name, fd);
      // A private bus needs no name once it is mapped; a failed one must not stay in the way of
      // the next try (unless someone who gave up waiting for it has replaced it already).
      if (state == nullptr ? stillNamed(fd, name.shm) : name.private_bus) shm_unlink(name.shm);
      close(fd);
      return state;
    }
    if (errno != EEXIST) {
      reportUnusableBus(bus, "cannot create /dev/shm%s: %s", name.shm, strerror(errno));
      return nullptr;
    }
    if (name.private_bus) {
      // Left by a process that had this pid and died before removing the name.
      shm_unlink(name.shm);
      continue;
    }
    fd = shm_open(name.shm, O_RDWR, 0);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed in between
      reportUnusableBus(bus, "cannot open /dev/shm%s: %s", name.shm, strerror(errno));
      return nullptr;
    }
    if (!ownedByUs(name, fd)) {
      close(fd);
      return nullptr;
    }
    BusState* state = nullptr;
    const Joined joined = joinState(name, fd, &state);
    close(fd);
    if (joined == Joined::kAttached) {
      if (soundInside(name, state)) return state;
      detachBusSegment(state);
      return nullptr;
    }
    if (joined == Joined::kRefused) return nullptr;
  }
  reportUnusableBus(bus, "another process keeps replacing /dev/shm%s", name.shm);
  return nullptr;
}

}  // namespace vcan
