// Any call from any thread on any handle: writers with canWriteSync, readers, and handles opened
// and closed meanwhile, on one vcan. Built once more under ThreadSanitizer.
#include <atomic>
#include <thread>
#include <vector>

#include "socketcan_vm_fixture.h"

namespace {

using Threads = SocketCanTest;

TEST_F(Threads, SharedHandlesFromManyThreads) {
  constexpr int kFramesPerWriter = 300;
  const CanHandle writer_handle = openOnBus(kVcan0);
  const CanHandle reader_handle = openOnBus(kVcan0);
  std::atomic<bool> writers_done{false};  // the open-and-close thread stops then
  std::atomic<int> write_failures{0};
  std::atomic<int> received{0};

  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      uint8_t data[2] = {static_cast<uint8_t>(w), 0};
      for (int i = 0; i < kFramesPerWriter; ++i) {
        // Never far ahead of the readers: a socket that overflows drops frames.
        while (2 * i - received > 100) std::this_thread::yield();
        data[1] = static_cast<uint8_t>(i);
        canStatus status;
        while ((status = canWrite(writer_handle, 0x100 + w, data, 2, canMSG_STD)) ==
               canERR_TXBUFOFL) {
          canWriteSync(writer_handle, 100);
        }
        if (status != canOK) ++write_failures;
        if (i % 10 == 0 && canWriteSync(writer_handle, 2000) != canOK) ++write_failures;
      }
    });
  }
  // Two readers share one handle; the writer's own handle is read too and must stay empty.
  std::atomic<int> own_frames{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      while (received < 2 * kFramesPerWriter && std::chrono::steady_clock::now() < deadline) {
        if (readFrame(reader_handle).status == canOK) {
          ++received;
        } else {
          std::this_thread::yield();
        }
        if (readFrame(writer_handle).status == canOK) ++own_frames;
      }
    });
  }
  // Open, use and close other handles on the same channel meanwhile.
  threads.emplace_back([&] {
    while (!writers_done) {
      const CanHandle passing = canOpenChannel(kVcan0, 0);
      if (passing >= 0) {
        canBusOn(passing);
        readFrame(passing);
        canClose(passing);
      }
    }
  });
  threads[0].join();
  threads[1].join();
  writers_done = true;
  for (size_t i = 2; i < threads.size(); ++i) threads[i].join();
  EXPECT_EQ(0, write_failures.load());
  EXPECT_EQ(2 * kFramesPerWriter, received.load());
  EXPECT_EQ(0, own_frames.load());
}

TEST_F(Threads, CloseWakesAWriteSyncThatIsWaiting) {
  const CanHandle handle = openOnBus(kCan0);
  TrafficControl held("can0", "netem delay 2000ms");
  uint8_t data[1] = {1};
  ASSERT_EQ(canOK, canWrite(handle, 0x1, data, 1, canMSG_STD));
  canStatus synced = canOK;
  std::thread waiter([&] { synced = canWriteSync(handle, 10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(canOK, canClose(handle));
  waiter.join();
  EXPECT_EQ(canERR_INVHANDLE, synced);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

}  // namespace
