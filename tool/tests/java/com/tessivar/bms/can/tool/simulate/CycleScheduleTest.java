package com.tessivar.bms.can.tool.simulate;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Random;
import org.junit.jupiter.api.Test;

/** Deadlines on a fake clock: the schedule is given the moments its sends finished. */
class CycleScheduleTest {
  private static final long MS = 1_000_000;

  @Test
  void everySendIsDueAtItsCycleTimesItsNumberFromTheStartWithoutDrift() {
    long[] cycles = {10 * MS, 30 * MS, 50 * MS, 100 * MS};
    CycleSchedule schedule = new CycleSchedule(cycles);
    long[] sends = new long[cycles.length];
    long previousDue = -1;
    int previousIndex = -1;
    Random jitter = new Random(23);
    // Ten simulated minutes, each send finishing up to 3 ms after its deadline: a schedule that
    // counted from the last send would drift by seconds.
    for (long due = 0; due <= 600_000 * MS; due = schedule.dueNanos(schedule.next())) {
      int index = schedule.next();
      assertEquals(sends[index] * cycles[index], due, "send " + sends[index] + " of " + index);
      assertTrue(due > previousDue || (due == previousDue && index > previousIndex),
          "sends in deadline order, the earlier listed first on a tie");
      previousDue = due;
      previousIndex = index;
      schedule.sent(index, due + jitter.nextInt(3 * (int) MS));
      sends[index]++;
    }
    assertEquals(0, schedule.skipped());
    assertEquals(60_001, sends[0]);
    assertEquals(6_001, sends[3]);
  }

  @Test
  void aLateSenderResumesOnItsGridInsteadOfSendingTheMissedCyclesBackToBack() {
    CycleSchedule schedule = new CycleSchedule(new long[] {10 * MS, 25 * MS});
    schedule.sent(0, 1 * MS);
    schedule.sent(1, 2 * MS);
    assertEquals(10 * MS, schedule.dueNanos(0));
    // The send due at 10 ms finishes at 47 ms: those due at 20, 30 and 40 ms are skipped.
    schedule.sent(0, 47 * MS);
    assertEquals(50 * MS, schedule.dueNanos(0));
    assertEquals(3, schedule.skipped());
    // Finishing exactly on the next deadline leaves that one out too: a send per cycle at most.
    schedule.sent(1, 50 * MS);
    assertEquals(75 * MS, schedule.dueNanos(1));
    assertEquals(4, schedule.skipped());
    // On time again, one cycle after the other.
    schedule.sent(0, 50 * MS + 10);
    assertEquals(60 * MS, schedule.dueNanos(0));
    assertEquals(4, schedule.skipped());
  }

  @Test
  void finishedMessagesAreNoLongerDue() {
    CycleSchedule schedule = new CycleSchedule(new long[] {10 * MS, 20 * MS});
    schedule.finish(0);
    assertEquals(1, schedule.next());
    schedule.finish(1);
    assertEquals(-1, schedule.next());
  }
}
