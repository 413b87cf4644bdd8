package com.tessivar.bms.can.tool.replay;

import com.tessivar.bms.can.tool.StopRequest;
import java.util.concurrent.locks.LockSupport;

/**
 * Waits for each frame's moment on the monotonic clock. Deadlines are absolute (start plus the
 * frame's offset), so a late frame makes no later frame late and a long log does not drift. The
 * thread sleeps until shortly before the deadline and spins only the last stretch, which the
 * scheduler's wake-up could otherwise overshoot.
 */
public final class ReplayPacer {
  /** The stretch before a deadline that is spun rather than slept; about twice a wake-up's lag. */
  static final long SPIN_NANOS = 200_000;
  // Longest single sleep, so that a stop request ends a long gap promptly.
  private static final long LONGEST_SLEEP_NANOS = 50_000_000;

  private final long startNanos;
  private final double speed;

  /** Starts the clock now; {@code speed} 2 plays twice as fast as logged. */
  public ReplayPacer(double speed) {
    this.startNanos = System.nanoTime();
    this.speed = speed;
  }

  /** The deadline of a moment {@code offsetNanos} into the log (at the pacer's speed). */
  public long deadlineOf(long offsetNanos) { return startNanos + Math.round(offsetNanos / speed); }

  /** Waits until {@code deadline} (from {@link #deadlineOf}); false if stopped first. */
  public boolean awaitDeadline(long deadline, StopRequest stop) {
    while (!stop.requested()) {
      long remaining = deadline - System.nanoTime();
      if (remaining <= 0) return true;
      if (remaining > SPIN_NANOS) {
        LockSupport.parkNanos(Math.min(remaining - SPIN_NANOS, LONGEST_SLEEP_NANOS));
      } else {
        Thread.onSpinWait();
      }
    }
    return false;
  }
}
