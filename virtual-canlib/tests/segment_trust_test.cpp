// A bus segment this process must not trust: another user's, open to others, or damaged (indices,
// counts and queue positions out of bounds), met when joining or appearing later.
#include <fcntl.h>
#include <pwd.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "bus/bus_state.h"
#include "bus_peer_process.h"
#include "virtual_canlib_fixture.h"

namespace {

using vcan::BusState;

std::string trustBusName(const char* what) {
  return std::string("velmora-trust-") + what + "-" + std::to_string(getpid());
}

// The first bytes of a sound, empty bus: the header that a bus made by this library carries. An
// all-zero rest is a sound, empty bus too.
vcan::SegmentHeader soundHeader() {
  vcan::SegmentHeader header{};
  header.magic = vcan::kSegmentMagic;
  header.format_version = vcan::kSegmentFormatVersion;
  header.ready = 1;
  header.size = sizeof(BusState);
  header.creator_pid = getpid();
  return header;
}

// Makes segment `name` as `uid`/`gid` (in a child that drops to them) with `mode`, holding a sound
// bus changed by `damage`. True when it was made.
bool makeSegment(
    const std::string& name, uid_t uid, gid_t gid, mode_t mode,
    const std::function<void(BusState&)>& damage = [](BusState&) {}) {
  const std::string path = "/" + name;
  shm_unlink(path.c_str());
  const pid_t child = fork();
  if (child == 0) {
    if (gid != getegid() && setresgid(gid, gid, gid) != 0) _exit(1);
    if (uid != geteuid() && setresuid(uid, uid, uid) != 0) _exit(2);
    const int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || fchmod(fd, mode) != 0 || ftruncate(fd, sizeof(BusState)) != 0) _exit(3);
    void* memory = mmap(nullptr, sizeof(BusState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) _exit(4);
    BusState& bus = *static_cast<BusState*>(memory);
    bus.header = soundHeader();
    bus.delivery.sender = -1;
    damage(bus);
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a program joining bus `name` gets from canOpenChannel, and what it says on stderr.
std::string joinAndOpen(const std::string& name, std::string* transcript) {
  BusPeerProcess peer({"open", "0"}, {"VIRTUAL_CANLIB_BUS=" + name});
  const std::string status = peer.awaitLine("status");
  peer.wait();
  *transcript = peer.transcript();
  return status;
}

TEST(SegmentTrust, ABusOfAnotherUserOrOpenToOthersIsRefused) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) {
    GTEST_SKIP() << "making a segment owned by another user needs root and a user 'nobody'";
  }
  struct Case {
    const char* what;
    bool strangers;
    mode_t mode;
    const char* said;  // in the refusal, besides the owner
  };
  const Case cases[] = {
      {"another user's, open to everyone", true, 0666, "mode 0666"},
      {"another user's, private to them", true, 0600, "mode 0600"},
      {"ours, readable by others", false, 0604, "mode 0604"},
      {"ours, writable by the group", false, 0620, "mode 0620"},
  };
  const std::string self = getpwuid(geteuid())->pw_name;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = trustBusName("owner");
    ASSERT_TRUE(makeSegment(name, c.strangers ? nobody->pw_uid : geteuid(),
                            c.strangers ? nobody->pw_gid : getegid(), c.mode));
    std::string transcript;
    EXPECT_EQ("status -12", joinAndOpen(name, &transcript)) << transcript;
    const std::string owner = "belongs to user " + (c.strangers ? std::string("nobody") : self);
    EXPECT_NE(std::string::npos, transcript.find(owner)) << transcript;
    EXPECT_NE(std::string::npos, transcript.find(c.said)) << transcript;
    EXPECT_NE(std::string::npos, transcript.find("remove it")) << "says what to do: " << transcript;
    shm_unlink(("/" + name).c_str());
  }
}

TEST(SegmentTrust, ADamagedBusIsRefusedWithoutACrash) {
  constexpr int32_t kHuge = 0x7FFFFFFF;
  struct Case {
    const char* what;
    std::function<void(BusState&)> damage;
  };
  const Case cases[] = {
      {"count of on-bus handles", [](BusState& bus) { bus.on_bus_count = kHuge; }},
      {"negative count of on-bus handles", [](BusState& bus) { bus.on_bus_count = -1; }},
      {"entry of the on-bus list",
       [](BusState& bus) {
         bus.on_bus_count = 1;
         bus.on_bus[0] = kHuge;
       }},
      {"receive queue count", [](BusState& bus) { bus.handles[5].receive.position = 0xFFFF0000u; }},
      {"transmit queue head",
       [](BusState& bus) { bus.handles[0].transmit.position = 0x0000FFFFu; }},
      {"committed delivery to no slot",
       [](BusState& bus) {
         bus.delivery.committed = 1;
         bus.delivery.step_count = 1;
         bus.delivery.steps[0] = {-3, 0};
       }},
      {"committed delivery with a huge step count",
       [](BusState& bus) {
         bus.delivery.committed = 1;
         bus.delivery.step_count = kHuge;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = trustBusName("damage");
    ASSERT_TRUE(makeSegment(name, geteuid(), getegid(), 0600, c.damage));
    std::string transcript;
    EXPECT_EQ("status -12", joinAndOpen(name, &transcript)) << transcript;
    EXPECT_NE(std::string::npos, transcript.find("is damaged")) << transcript;
    shm_unlink(("/" + name).c_str());
  }
  // The control: the same segment undamaged is joined.
  const std::string name = trustBusName("sound");
  ASSERT_TRUE(makeSegment(name, geteuid(), getegid(), 0600));
  std::string transcript;
  EXPECT_EQ("status 0", joinAndOpen(name, &transcript)) << transcript;
  shm_unlink(("/" + name).c_str());
}

// This process's own bus (the one named for the run), mapped a second time so the test can
// damage it the way a stray writer would.
class DamagedLater : public VirtualCanlibTest {
 protected:
  void SetUp() override {
    VirtualCanlibTest::SetUp();
    const int fd = shm_open(("/" + std::string(getenv(VCAN_BUS_ENV))).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    void* memory = mmap(nullptr, sizeof(BusState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(MAP_FAILED, memory);
    bus_ = static_cast<BusState*>(memory);
  }
  void TearDown() override {
    if (bus_ != nullptr) munmap(bus_, sizeof(BusState));
    vcanResetBus();
    VirtualCanlibTest::TearDown();
  }
  // The slot of this process's only open handle on `channel`.
  vcan::HandleSlot& slotOn(int channel) {
    for (vcan::HandleSlot& slot : bus_->handles) {
      if (slot.in_use && slot.owner_pid == getpid() && slot.channel == channel) return slot;
    }
    ADD_FAILURE() << "no slot on channel " << channel;
    return bus_->handles[0];
  }
  BusState* bus_ = nullptr;
};

TEST_F(DamagedLater, CallsFailWithDriverErrorUntilTheBusIsReset) {
  const CanHandle sender = openOnBus(0);
  const CanHandle receiver = openOnBus(1);
  ASSERT_EQ(canOK, sendStandard(sender, 0x10, {1}));

  const int32_t count = bus_->on_bus_count;
  bus_->on_bus_count = 0x7FFFFFFF;
  EXPECT_EQ(canERR_DRIVER, sendStandard(sender, 0x11, {2}));
  EXPECT_EQ(canERR_DRIVER, canBusOn(receiver));
  bus_->on_bus_count = count;

  vcan::HandleSlot& slot = slotOn(1);
  const uint32_t position = slot.receive.position;
  slot.receive.position = 0xFFFF0001u;  // head 1, a count far beyond the queue
  EXPECT_EQ(canERR_DRIVER, readFrame(receiver).status);
  slot.receive.position = position;
  EXPECT_EQ(canOK, readFrame(receiver).status) << "the frame sent before the damage is still there";

  slot.transmit.position = 0x00010400u;  // one frame, at a head beyond the transmit queue
  EXPECT_EQ(canERR_DRIVER, canWriteSync(receiver, 0));
  vcanResetBus();  // closes and empties every slot: the bus is sound again
  canInitializeLibrary();
  const CanHandle again = openOnBus(0);
  const CanHandle other = openOnBus(1);
  EXPECT_EQ(canOK, sendStandard(again, 0x12, {3}));
  EXPECT_EQ(canOK, readFrame(other).status);
}

}  // namespace
