// canSetBusParams and canBusOn on the interface itself: the bit rate through netlink, bringing it
// up, and what a process without CAP_NET_ADMIN gets.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "socketcan_vm_fixture.h"

namespace {

using Link = SocketCanTest;

// Puts an interface back as the suite set it up (cards at 500 kbit/s), whatever the test did.
class Restored {
 public:
  explicit Restored(const std::string& name) : name_(name) {}
  // The destructor also runs when an ASSERT ends the test early, so the interface is set back on
  // every path. The shell's result is ignored.
  ~Restored() {
    // rfind at position 0 matches only a prefix. So "can0" gets the bitrate command, while
    // "vcan1", whose "can" starts at index 1, is only taken down and brought up.
    const std::string rate =
        name_.rfind("can", 0) == 0 ? "ip link set " + name_ + " type can bitrate 500000; " : "";
    shell("ip link set " + name_ + " down; " + rate + "ip link set " + name_ + " up");
  }
  Restored(const Restored&) = delete;
  Restored& operator=(const Restored&) = delete;

 private:
  std::string name_;
};

std::string linkDetails(const char* interface_name) {
  return shellOutput(std::string("ip -d link show ") + interface_name);
}

// Runs `work` in a child process without CAP_NET_ADMIN; its exit status, and its stderr in
// *messages.
int withoutNetAdmin(const std::function<int()>& work, std::string* messages) {
  // mkstemp replaces the six X's and opens the file. The child inherits that descriptor across
  // fork, so the child's stderr goes into this file, and the parent reads it back after waitpid.
  char path[] = "/tmp/socketcan-vm-stderr-XXXXXX";
  const int log = mkstemp(path);
  const pid_t child = fork();
  if (child == 0) {
    dup2(log, STDERR_FILENO);
    // Version 3 capability data spans two 32-bit words. CAP_NET_ADMIN is 12, so it lands in
    // data[0], bit 12.
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    syscall(SYS_capget, &header, data);
    data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
    // Exit code 99 marks a failure to drop the capability, apart from the 0 or 1 that work()
    // returns.
    if (syscall(SYS_capset, &header, data) != 0) _exit(99);
    // _exit skips the child's atexit handlers and static destructors. The exit status keeps only
    // the low 8 bits of work()'s result.
    _exit(work());
  }
  int status = 0;
  waitpid(child, &status, 0);
  *messages = shellOutput(std::string("cat ") + path);
  unlink(path);
  close(log);
  // A child ended by a signal gives -1, which no test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Link, BitRateSetByTheLibraryShowsInIpLink) {
  Restored card("can0");
  const CanHandle handle = canOpenChannel(kCan0, 0);
  ASSERT_EQ(canOK, canSetBusParams(handle, canBITRATE_250K, 0, 0, 0, 0, 0));
  EXPECT_NE(std::string::npos, linkDetails("can0").find("bitrate 250000")) << linkDetails("can0");
  // A plain number is accepted as well as a canBITRATE_ constant. The sixth argument 1 is accepted
  // here, while 2, below, is refused.
  ASSERT_EQ(canOK, canSetBusParams(handle, 125000, 0, 0, 0, 1, 0));
  EXPECT_NE(std::string::npos, linkDetails("can0").find("bitrate 125000"));
  // The interface was up, so it is up again.
  EXPECT_NE(std::string::npos, shellOutput("ip link show can0").find(",UP"));
  // Rejected before the interface is touched.
  EXPECT_EQ(canERR_PARAM, canSetBusParams(handle, -42, 0, 0, 0, 0, 0));
  EXPECT_EQ(canERR_PARAM, canSetBusParams(handle, canBITRATE_500K, 0, 0, 0, 2, 0));
  // The refused calls changed nothing, so the rate is still the 125000 set before them.
  EXPECT_NE(std::string::npos, linkDetails("can0").find("bitrate 125000"));
}

TEST_F(Link, ARateSetWithIpLinkIsAcceptedAsItIs) {
  Restored card("can0");
  // shell returns 0 only when all three &&-joined commands succeed.
  ASSERT_EQ(0, shell("ip link set can0 down && ip link set can0 type can bitrate 100000 && "
                     "ip link set can0 up"));
  // Captured before the child runs. The checks below then show that the rate was 100000 before and
  // is still 100000 after.
  const std::string before = linkDetails("can0");
  std::string messages;
  // Even without the right to change it: the rate asked for is the rate it has.
  EXPECT_EQ(0, withoutNetAdmin(
                   [] {
                     const CanHandle handle = canOpenChannel(kCan0, 0);
                     // The child exits 0 only when both calls succeed. Asking for the rate already
                     // set works without CAP_NET_ADMIN.
                     return canSetBusParams(handle, canBITRATE_100K, 0, 0, 0, 0, 0) == canOK &&
                                    canBusOn(handle) == canOK
                                ? 0
                                : 1;
                   },
                   &messages));
  // An empty stderr means no advice was printed when nothing had to change.
  EXPECT_EQ("", messages);
  EXPECT_NE(std::string::npos, before.find("bitrate 100000"));
  EXPECT_NE(std::string::npos, linkDetails("can0").find("bitrate 100000"));
}

TEST_F(Link, WithoutNetAdminAChangeIsRefusedWithAdvice) {
  // Only vcan1 needs restoring: the refused rate change leaves can0 at the suite's 500000, as
  // checked below.
  Restored vcan("vcan1");
  std::string messages;
  EXPECT_EQ(0, withoutNetAdmin(
                   [] {
                     const CanHandle handle = canOpenChannel(kCan0, 0);
                     // can0 runs at 500000, so asking for 250K needs a change, and that change
                     // must be refused.
                     return canSetBusParams(handle, canBITRATE_250K, 0, 0, 0, 0, 0) ==
                                    canERR_NO_ACCESS
                                ? 0
                                : 1;
                   },
                   &messages));
  EXPECT_NE(std::string::npos, messages.find("CAP_NET_ADMIN")) << messages;
  // The advice names the exact ip command with the requested rate, 250000.
  EXPECT_NE(std::string::npos, messages.find("ip link set can0 type can bitrate 250000"))
      << messages;
  EXPECT_NE(std::string::npos, linkDetails("can0").find("bitrate 500000"));

  // With vcan1 down, canBusOn must bring it up, which needs CAP_NET_ADMIN.
  ASSERT_EQ(0, shell("ip link set vcan1 down"));
  // messages is overwritten with the second child's stderr.
  EXPECT_EQ(0, withoutNetAdmin(
                   [] {
                     const CanHandle handle = canOpenChannel(kVcan1, 0);
                     return canBusOn(handle) == canERR_NO_ACCESS ? 0 : 1;
                   },
                   &messages));
  EXPECT_NE(std::string::npos, messages.find("sudo ip link set vcan1 up")) << messages;
}

TEST_F(Link, BusOnBringsTheInterfaceUp) {
  Restored restored_vcan("vcan1");
  // Destructors run in reverse order, so can1 is restored first, then vcan1.
  Restored restored_card("can1");
  ASSERT_EQ(0, shell("ip link set vcan1 down"));
  const CanHandle handle = canOpenChannel(kVcan1, 0);
  ASSERT_EQ(canOK, canBusOn(handle));
  EXPECT_NE(std::string::npos, shellOutput("ip link show vcan1").find(",UP"));
  ASSERT_EQ(0, shell("ip link set can1 down"));
  const CanHandle card = canOpenChannel(kCan1, 0);
  ASSERT_EQ(canOK, canSetBusParams(card, canBITRATE_500K, 0, 0, 0, 0, 0));
  ASSERT_EQ(canOK, canBusOn(card));
  // "ERROR-ACTIVE" in the detailed ip output shows the card's controller came up after the rate
  // was set on the downed interface.
  EXPECT_NE(std::string::npos, linkDetails("can1").find("ERROR-ACTIVE"));
}

TEST_F(Link, VcanTakesAnyValidRate) {
  const CanHandle handle = canOpenChannel(kVcan0, 0);
  // The brace form long{...} compiles only if each constant converts without narrowing. Every
  // listed rate from 5000 to 1000000, including 83333, must succeed.
  for (long rate : {long{canBITRATE_1M}, long{canBITRATE_10K}, 5000L, 1000000L, 83333L}) {
    EXPECT_EQ(canOK, canSetBusParams(handle, rate, 0, 0, 0, 0, 0)) << rate;
  }
  // One above 1000000 is refused, so 1000000 is an inclusive upper bound.
  EXPECT_EQ(canERR_PARAM, canSetBusParams(handle, 1000001, 0, 0, 0, 0, 0));
}

}  // namespace
