package com.tessivar.bms.can.tool.replay;

import com.tessivar.bms.can.tool.StopRequest;
import java.util.Iterator;
import java.util.List;

/**
 * Sends a checked log's frames in order, each at its logged offset (scaled by the speed), or back
 * to back without timing; the whole log {@code loops} times, each pass starting where the last
 * one's final frame was due. The log is read afresh for each pass, one frame ahead of the sending,
 * so memory does not grow with it.
 */
public final class Replayer {
  /** Where the frames go: the tool's channels, or a benchmark's recording sender. */
  public interface Sender {
    void send(ScheduledFrame frame) throws Exception;
  }

  /** The log's frames, one pass at a time. */
  public interface Log {
    Pass open() throws Exception;
  }

  /** One pass over the log, in order. */
  public interface Pass extends AutoCloseable {
    /** The next frame, or null at the end of the log. */
    ScheduledFrame next() throws Exception;
  }

  private Replayer() {}

  /** A log held in memory: for the benchmark and tests. */
  public static Log inMemory(List<ScheduledFrame> frames) {
    return () -> {
      Iterator<ScheduledFrame> iterator = frames.iterator();
      return new Pass() {
        @Override
        public ScheduledFrame next() {
          return iterator.hasNext() ? iterator.next() : null;
        }

        @Override
        public void close() {}
      };
    };
  }

  /**
   * Returns how many frames were sent; fewer than all when {@code stop} came first. The pacer's
   * clock starts the log.
   */
  public static long replay(Log log, int loops, ReplayPacer pacer, boolean timed, StopRequest stop,
      Sender sender) throws Exception {
    long passStartNanos = 0;
    long sent = 0;
    for (int pass = 0; loops == 0 || pass < loops; pass++) {
      long lastOffset = -1;
      try (Pass frames = log.open()) {
        for (ScheduledFrame frame = frames.next(); frame != null; frame = frames.next()) {
          if (timed) {
            long deadline = pacer.deadlineOf(passStartNanos + frame.offsetNanos());
            if (!pacer.awaitDeadline(deadline, stop)) return sent;
          } else if (stop.requested()) {
            return sent;
          }
          sender.send(frame);
          sent++;
          lastOffset = frame.offsetNanos();
        }
      }
      // A pass without frames would make --loops 0 spin for ever.
      if (lastOffset < 0) return sent;
      passStartNanos += lastOffset;
    }
    return sent;
  }
}
