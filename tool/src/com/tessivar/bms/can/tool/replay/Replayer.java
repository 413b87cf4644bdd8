package com.tessivar.bms.can.tool.replay;

import com.tessivar.bms.can.tool.StopRequest;
import java.util.List;

/**
 * Sends a checked log's frames in order, each at its logged offset (scaled by the speed), or back
 * to back without timing; the whole log {@code loops} times, each pass starting where the last
 * one's final frame was due.
 */
public final class Replayer {
  /** Where the frames go: the tool's channels, or a benchmark's recording sender. */
  public interface Sender {
    void send(ScheduledFrame frame) throws Exception;
  }

  private Replayer() {}

  /**
   * Returns how many frames were sent; fewer than all when {@code stop} came first. The pacer's
   * clock starts the log.
   */
  public static long replay(List<ScheduledFrame> frames, int loops, ReplayPacer pacer,
      boolean timed, StopRequest stop, Sender sender) throws Exception {
    long passStartNanos = 0;
    long sent = 0;
    long lastOffset = frames.get(frames.size() - 1).offsetNanos();
    for (int pass = 0; loops == 0 || pass < loops; pass++) {
      for (ScheduledFrame frame : frames) {
        if (timed) {
          long deadline = pacer.deadlineOf(passStartNanos + frame.offsetNanos());
          if (!pacer.awaitDeadline(deadline, stop)) return sent;
        } else if (stop.requested()) {
          return sent;
        }
        sender.send(frame);
        sent++;
      }
      passStartNanos += lastOffset;
    }
    return sent;
  }
}
