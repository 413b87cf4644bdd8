// Many threads on many handles at once: every frame arrives exactly once, in order per sender;
// and handles closed and opened again while other threads poll them. Run under ThreadSanitizer
// in the full test run (<build>-tsan).
#include <atomic>
#include <chrono>
#include <thread>

#include "virtual_canlib_fixture.h"

namespace {

using Concurrency = VirtualCanlibTest;

constexpr int kNodes = 4;
constexpr int kFramesPerNode = 3000;

// Frame `sequence` from node `node`: the node in the id, the sequence in the first data bytes.
canStatus sendNumbered(CanHandle handle, int node, int sequence) {
  uint8_t data[3] = {static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8),
                     static_cast<uint8_t>(node)};
  return canWrite(handle, 0x100 + node, data, 3, canMSG_STD);
}

TEST_F(Concurrency, EveryFrameArrivesOnceAndInOrderPerSender) {
  ASSERT_EQ(canOK, vcanSetChannelCount(kNodes));
  CanHandle handles[kNodes];
  for (int node = 0; node < kNodes; ++node) handles[node] = openOnBus(node);

  std::atomic<bool> failed{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::thread> threads;
  for (int node = 0; node < kNodes; ++node) {
    // A sender, which backs off while a receiver falls behind so no queue overflows.
    threads.emplace_back([&, node] {
      for (int sequence = 0; sequence < kFramesPerNode && !failed; ++sequence) {
        for (int other = 0; other < kNodes; ++other) {
          while (vcanReceiveQueueLength(handles[other]) > VCAN_RECEIVE_QUEUE_CAPACITY / 2 &&
                 !failed) {
            std::this_thread::yield();
          }
        }
        if (sendNumbered(handles[node], node, sequence) != canOK ||
            canWriteSync(handles[node], 1000) != canOK) {
          failed = true;
        }
      }
    });
  }
  int next_expected[kNodes][kNodes] = {};  // [receiver][sender]
  std::atomic<int> bad_frames{0};
  for (int node = 0; node < kNodes; ++node) {
    // A reader, which checks sequence numbers as the frames arrive.
    threads.emplace_back([&, node] {
      int received = 0;
      while (received < (kNodes - 1) * kFramesPerNode && !failed) {
        if (std::chrono::steady_clock::now() > deadline) {
          failed = true;  // frames went missing; stop the senders too
          return;
        }
        const ReadResult frame = readFrame(handles[node]);
        if (frame.status == canERR_NOMSG) {
          std::this_thread::yield();
          continue;
        }
        const int sender = static_cast<int>(frame.id) - 0x100;
        const int sequence = frame.data[0] | frame.data[1] << 8;
        if (frame.status != canOK || sender < 0 || sender >= kNodes || sender == node ||
            frame.data[2] != sender || frame.flags != canMSG_STD ||
            sequence != next_expected[node][sender]) {
          ++bad_frames;
          failed = true;
          return;
        }
        ++next_expected[node][sender];
        ++received;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_FALSE(failed);
  EXPECT_EQ(0, bad_frames);
  for (int receiver = 0; receiver < kNodes; ++receiver) {
    for (int sender = 0; sender < kNodes; ++sender) {
      if (sender == receiver) continue;
      EXPECT_EQ(kFramesPerNode, next_expected[receiver][sender])
          << "frames from " << sender << " at " << receiver;
    }
    EXPECT_EQ(0, vcanReceiveQueueLength(handles[receiver])) << "nothing duplicated";
  }
}

TEST_F(Concurrency, ManyWaitersAllWakeWhenTheBusAcknowledges) {
  constexpr int kWaiters = 6;
  CanHandle senders[kWaiters];
  for (CanHandle& sender : senders) {
    sender = openOnBus(0);
    ASSERT_EQ(canOK, sendStandard(sender, 0x1, {}));
  }
  std::atomic<int> acknowledged{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> waiters;
  for (const CanHandle sender : senders) {
    waiters.emplace_back([&, sender] {
      if (canWriteSync(sender, 5000) == canOK) ++acknowledged;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const CanHandle receiver = openOnBus(1);
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(kWaiters, acknowledged);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500))
      << "woken by the acknowledge, not by their timeouts";
  EXPECT_EQ(kWaiters, vcanReceiveQueueLength(receiver));
}

// The shutdown race callers make: one thread polls a handle (canRead, canWriteSync) while another
// closes it and opens a new one, which may get the same number; meanwhile a third sends, and a
// fourth arms faults and switches the call log, which turn the lock-free look on and off. Every
// answer must be one the call can give, and a frame read must be one that was sent.
TEST_F(Concurrency, ClosingAndReopeningWhileOtherThreadsPoll) {
  const CanHandle sender = openOnBus(0);
  std::atomic<CanHandle> polled{openOnBus(1)};
  std::atomic<bool> stop{false};
  std::atomic<int> bad_answers{0};
  std::atomic<int> frames_read{0};
  std::vector<std::thread> threads;
  for (int poller = 0; poller < 3; ++poller) {
    threads.emplace_back([&] {
      while (!stop) {
        const CanHandle handle = polled;
        const ReadResult frame = readFrame(handle);
        if (frame.status == canOK) {
          ++frames_read;
          if (frame.id != 0x55 || frame.dlc != 1 || frame.data[0] != 0xA5) ++bad_answers;
        } else if (frame.status != canERR_NOMSG && frame.status != canERR_INVHANDLE &&
                   frame.status != canERR_HARDWARE) {
          ++bad_answers;
        }
        const canStatus synced = canWriteSync(handle, 0);
        if (synced != canOK && synced != canERR_TIMEOUT && synced != canERR_INVHANDLE &&
            synced != canERR_HARDWARE) {
          ++bad_answers;
        }
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop) sendStandard(sender, 0x55, {0xA5});
  });
  threads.emplace_back([&] {
    for (int round = 0; !stop; ++round) {
      vcanFailCall("canRead", canERR_HARDWARE, 1, VCAN_ANY_HANDLE);
      vcanRecordCalls(round % 2);
      std::this_thread::yield();
      vcanClearFaults();
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int reopened = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    canClose(polled);
    polled = openOnBus(1);
    ++reopened;
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  vcanRecordCalls(0);
  EXPECT_EQ(0, bad_answers);
  EXPECT_GT(reopened, 10);
  EXPECT_GT(frames_read, 0) << "the pollers read frames between the reopenings";
}

}  // namespace
