package com.tessivar.bms.can.tool.replay;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tessivar.bms.can.tool.StopRequest;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/** Order, loops and stopping of a replay (its timing is measured by the benchmark). */
class ReplayerTest {
  private static Replayer.Log log() throws UsageException {
    return Replayer.inMemory(List.of(new ScheduledFrame(0, 0, CanFrame.parse("123#01")),
        new ScheduledFrame(1, 1_000_000, CanFrame.parse("18FF50E5#02")),
        new ScheduledFrame(0, 2_000_000, CanFrame.parse("7FF#"))));
  }

  @Test
  void sendsEveryFrameInOrderOncePerLoopAndNeverEarly() throws Exception {
    List<String> sent = new ArrayList<>();
    long start = System.nanoTime();
    List<Long> late = new ArrayList<>();
    long count = Replayer.replay(log(), 2, new ReplayPacer(1.0), true, new StopRequest(), frame -> {
      sent.add(frame.channel() + " " + frame.frame());
      late.add(System.nanoTime() - start);
    });
    assertEquals(6, count);
    assertEquals(
        List.of("0 123#01", "1 18FF50E5#02", "0 7FF#", "0 123#01", "1 18FF50E5#02", "0 7FF#"),
        sent);
    // The second pass starts where the first one's last frame was due: 2 ms, then 3 and 4 ms.
    long[] dueNanos = {0, 1_000_000, 2_000_000, 2_000_000, 3_000_000, 4_000_000};
    for (int i = 0; i < dueNanos.length; i++) {
      assertEquals(true, late.get(i) >= dueNanos[i], "frame " + i + " sent before its time");
    }
  }

  @Test
  void aStopRequestEndsTheReplayBeforeTheNextFrame() throws Exception {
    StopRequest stop = new StopRequest();
    List<String> sent = new ArrayList<>();
    long count = Replayer.replay(log(), 0, new ReplayPacer(1.0), false, stop, frame -> {
      sent.add(frame.frame().toString());
      if (sent.size() == 4) stop.request();
    });
    assertEquals(4, count);
  }

  @Test
  void aLogWithoutFramesEndsEvenEndlessLoops() throws Exception {
    assertEquals(0,
        Replayer.replay(Replayer.inMemory(List.of()), 0, new ReplayPacer(1.0), true,
            new StopRequest(), frame -> { throw new AssertionError("sent " + frame); }));
  }
}
