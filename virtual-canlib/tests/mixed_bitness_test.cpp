// 32-bit and 64-bit programs on one virtual bus: bus_peer processes of a 32-bit and a 64-bit build
// exchange frames, die holding the bus lock while a call of another process waits on it, and die
// half-way through delivering a frame to two receivers. The same cases run for Linux (i386 beside
// x86_64) and for Windows (x86 beside x64, under wine); the command line says how to start a peer
// of each build:
//   vcan_mixed_bitness_tests --peer32=WORD... --peer64=WORD... [gtest options]
// each --peerNN=WORD adding one word of that build's launcher (e.g. a wrapper, then the program).
// Exits 77 (skipped) when a build cannot run here and nothing failed.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bus_peer_process.h"
#include "canlib.h"
#include "virtual_canlib_control.h"

namespace {

enum Bits { k32, k64 };

struct Build {
  std::vector<std::string> launcher;
  bool runs = false;
  std::string why_not;
};
Build builds[2];

constexpr int kPeerMs =
    60000;  // a wine or qemu process may take seconds to start on a busy machine
constexpr int kSkipped = 77;

#define SKIP_UNLESS_BUILDS_RUN(...)                               \
  for (Bits bits : {__VA_ARGS__}) {                               \
    if (!builds[bits].runs) GTEST_SKIP() << builds[bits].why_not; \
  }

std::string name(Bits bits) {
  return bits == k32 ? "32" : "64";
}

bool exitedWith(int status, int code) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}
// Killed from outside (SIGKILL, also of the wine or qemu process that runs the program).
bool killed(int status) {
  return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
// Ended itself as a crash test does: SIGKILL on Linux, TerminateProcess(137) on Windows.
bool endedItself(int status) {
  return killed(status) || exitedWith(status, 137);
}
std::string statusLine(canStatus status) {
  return "status " + std::to_string(static_cast<int>(status));
}

struct Pair {
  Bits first, second;
};
std::string pairName(const ::testing::TestParamInfo<Pair>& info) {
  return "bits" + name(info.param.first) + "_and_" + name(info.param.second);
}

class TwoBuilds : public ::testing::TestWithParam<Pair> {};

// Every frame once and in order (bus_peer checks the numbers), 1000 each way.
TEST_P(TwoBuilds, ExchangeFramesBothWaysInOrder) {
  const Pair pair = GetParam();
  SKIP_UNLESS_BUILDS_RUN(pair.first, pair.second);
  BusPeerProcess a({"exchange", "0", "1000", "1", "2"}, {}, builds[pair.first].launcher);
  BusPeerProcess b({"exchange", "1", "1000", "2", "1"}, {}, builds[pair.second].launcher);
  ASSERT_EQ("ready", a.awaitLine("ready", kPeerMs)) << a.transcript();
  ASSERT_EQ("ready", b.awaitLine("ready", kPeerMs)) << b.transcript();
  a.send("go");
  b.send("go");
  EXPECT_EQ("ok", a.awaitLine("ok", kPeerMs)) << a.transcript();
  EXPECT_EQ("ok", b.awaitLine("ok", kPeerMs)) << b.transcript();
  EXPECT_TRUE(exitedWith(a.wait(kPeerMs), 0)) << a.transcript();
  EXPECT_TRUE(exitedWith(b.wait(kPeerMs), 0)) << b.transcript();
}

INSTANTIATE_TEST_SUITE_P(Peers, TwoBuilds,
                         ::testing::Values(Pair{k32, k32}, Pair{k64, k64}, Pair{k32, k64}),
                         pairName);

// The first build's process dies; the second build's goes on.
class DeathOfTheOtherBuild : public ::testing::TestWithParam<Pair> {};

TEST_P(DeathOfTheOtherBuild, AHolderKilledWithTheBusLockHandsTheBusOnWhole) {
  const Pair pair = GetParam();
  SKIP_UNLESS_BUILDS_RUN(pair.first, pair.second);
  BusPeerProcess waiter({"interactive", "1"}, {}, builds[pair.second].launcher);
  ASSERT_EQ("ready", waiter.awaitLine("ready", kPeerMs)) << waiter.transcript();
  BusPeerProcess holder({"hold-lock", "0"}, {}, builds[pair.first].launcher);
  ASSERT_EQ("locked", holder.awaitLine("locked", kPeerMs)) << holder.transcript();

  waiter.send("write 0x55");
  ASSERT_EQ("", waiter.awaitLine("status", 500)) << "the holder has the lock: canWrite waits";
  holder.kill();
  EXPECT_TRUE(killed(holder.wait(kPeerMs)));
  EXPECT_EQ(statusLine(canOK), waiter.awaitLine("status", kPeerMs)) << waiter.transcript();
  // The dead holder's handle on channel 0 is gone: nothing acknowledges the frame any more.
  waiter.send("sync 300");
  EXPECT_EQ(statusLine(canERR_TIMEOUT), waiter.awaitLine("status", kPeerMs)) << waiter.transcript();

  // A newcomer's node acknowledges it, and it arrives there, once. The waiter's canWriteSync is
  // waiting by then: only a wake-up from the newcomer's process ends it before its timeout.
  waiter.send("sync 300000");
  BusPeerProcess newcomer({"interactive", "0"}, {}, builds[pair.first].launcher);
  ASSERT_EQ("ready", newcomer.awaitLine("ready", kPeerMs)) << newcomer.transcript();
  EXPECT_EQ(statusLine(canOK), waiter.awaitLine("status", kPeerMs)) << waiter.transcript();
  newcomer.send("read");
  EXPECT_EQ("frame 85 0", newcomer.awaitLine("", kPeerMs)) << newcomer.transcript();
  newcomer.send("read");
  EXPECT_EQ(statusLine(canERR_NOMSG), newcomer.awaitLine("", kPeerMs)) << newcomer.transcript();
  for (BusPeerProcess* process : {&waiter, &newcomer}) {
    process->send("quit");
    EXPECT_TRUE(exitedWith(process->wait(kPeerMs), 0)) << process->transcript();
  }
}

// Two receivers, one of each build (the second build's first), one on another channel than the
// sender and one on its channel (hearing the frame as the local echo): both get it or neither.
TEST_P(DeathOfTheOtherBuild, AFrameReachesBothReceiversOrNeither) {
  const Pair pair = GetParam();
  SKIP_UNLESS_BUILDS_RUN(k32, k64);
  const Bits other = pair.second == k32 ? k64 : k32;
  struct Case {
    VcanCrashPoint point;
    bool delivered;
  };
  for (const Case& c :
       {Case{VCAN_CRASH_BEFORE_COMMIT, false}, Case{VCAN_CRASH_AFTER_FIRST_RECEIVER, true}}) {
    SCOPED_TRACE(c.point);
    // One after the other: the first on the bus is served first, and the second is read first,
    // whose queue alone may look empty while the delivery is unfinished.
    BusPeerProcess first({"interactive", "1"}, {}, builds[pair.second].launcher);
    ASSERT_EQ("ready", first.awaitLine("ready", kPeerMs)) << first.transcript();
    BusPeerProcess second({"interactive", "0"}, {}, builds[other].launcher);
    ASSERT_EQ("ready", second.awaitLine("ready", kPeerMs)) << second.transcript();
    BusPeerProcess sender({"crash", std::to_string(c.point), "0", "0x77"}, {},
                          builds[pair.first].launcher);
    ASSERT_EQ("ready", sender.awaitLine("ready", kPeerMs)) << sender.transcript();
    sender.send("go");
    EXPECT_TRUE(endedItself(sender.wait(kPeerMs))) << sender.transcript();

    for (BusPeerProcess* receiver : {&second, &first}) {
      receiver->send("read");
      EXPECT_EQ(c.delivered ? "frame 119 0" : statusLine(canERR_NOMSG),
                receiver->awaitLine("", kPeerMs))
          << receiver->transcript();
      receiver->send("read");
      EXPECT_EQ(statusLine(canERR_NOMSG), receiver->awaitLine("", kPeerMs));
    }
    // The bus goes on: a frame between the receivers arrives (acknowledged by the other channel).
    first.send("write 0x12");
    EXPECT_EQ(statusLine(canOK), first.awaitLine("status", kPeerMs));
    second.send("read");
    EXPECT_EQ("frame 18 0", second.awaitLine("", kPeerMs)) << second.transcript();
    for (BusPeerProcess* receiver : {&first, &second}) {
      receiver->send("quit");
      EXPECT_TRUE(exitedWith(receiver->wait(kPeerMs), 0)) << receiver->transcript();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, DeathOfTheOtherBuild,
                         ::testing::Values(Pair{k32, k64}, Pair{k64, k32}), pairName);

// Starts a peer of `bits` once, alone on a bus of its own: tells whether the build runs here (a
// launcher exits 77 when it cannot) and lets a wine prefix be made before peers start side by side.
void probe(Bits bits) {
  Build& build = builds[bits];
  if (build.launcher.empty()) {
    build.why_not = "no --peer" + name(bits) + " given";
    return;
  }
  BusPeerProcess peer({"open", "0"}, {std::string(VCAN_BUS_ENV) + "=probe-%p"}, build.launcher);
  const std::string line = peer.awaitLine("status", 180000);
  const int status = peer.wait(kPeerMs);
  build.runs = line == "status 0";
  if (!build.runs) {
    build.why_not = "the " + name(bits) + "-bit bus peer cannot run here: " + peer.transcript();
    if (!exitedWith(status, kSkipped)) {
      fprintf(stderr, "%s\n", build.why_not.c_str());
      exit(1);
    }
  }
}

// Counts skipped tests, so that a run that skipped some and failed none says so to CTest.
class SkipCounter : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result()->Skipped()) ++skipped;
  }
  int skipped = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    for (Bits bits : {k32, k64}) {
      const std::string option = "--peer" + name(bits) + "=";
      if (strncmp(argv[i], option.c_str(), option.size()) == 0) {
        builds[bits].launcher.push_back(argv[i] + option.size());
      }
    }
  }
  // The peers inherit the name of a bus of this run's own; its objects go with its last peer
  // (Windows), or this program removes it (Linux).
  const std::string bus = "velmora-bits-" + std::to_string(getpid());
  setenv(VCAN_BUS_ENV, bus.c_str(), 1);
  probe(k64);
  probe(k32);
  SkipCounter* counter = new SkipCounter;
  ::testing::UnitTest::GetInstance()->listeners().Append(counter);  // gtest owns it
  const int result = RUN_ALL_TESTS();
  shm_unlink(("/" + bus).c_str());
  return result == 0 && counter->skipped > 0 ? kSkipped : result;
}
