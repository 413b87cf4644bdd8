package com.tessivar.bms.can.tool.simulate;

/**
 * When each cyclic message is due, in nanoseconds from the start: the k-th send of a message with
 * cycle T is due at k × T, computed afresh each time, so no error adds up over a long run. A
 * sender that falls behind (the machine stalled, a frame waited long to leave) does not make up by
 * sending the missed cycles back to back: a message sent late is next due at the first moment of
 * its grid after the send, and the cycles it missed are counted as skipped.
 */
final class CycleSchedule {
  private final long[] cycleNanos;
  private final long[] nextCycle;
  private final boolean[] finished;
  private long skipped;

  CycleSchedule(long[] cycleNanos) {
    for (long cycle : cycleNanos) {
      if (cycle <= 0) throw new IllegalArgumentException("a cycle time must be positive: " + cycle);
    }
    this.cycleNanos = cycleNanos.clone();
    this.nextCycle = new long[cycleNanos.length];
    this.finished = new boolean[cycleNanos.length];
  }

  /** The message due first (the earlier listed of two due together); -1 once all finished. */
  int next() {
    int first = -1;
    for (int i = 0; i < cycleNanos.length; i++) {
      if (!finished[i] && (first < 0 || dueNanos(i) < dueNanos(first))) first = i;
    }
    return first;
  }

  /** When message {@code index} is next due. */
  long dueNanos(int index) { return nextCycle[index] * cycleNanos[index]; }

  /**
   * Message {@code index} was sent, finishing at {@code nowNanos} (not before it was due): it is
   * next due at the first point of its grid after now.
   */
  void sent(int index, long nowNanos) {
    long following = nextCycle[index] + 1;
    long firstAfterNow = Math.floorDiv(nowNanos, cycleNanos[index]) + 1;
    if (firstAfterNow > following) {
      skipped += firstAfterNow - following;
      following = firstAfterNow;
    }
    nextCycle[index] = following;
  }

  /** Message {@code index} sends no more. */
  void finish(int index) { finished[index] = true; }

  /** Cycles not sent because the sender was late for them. */
  long skipped() { return skipped; }
}
