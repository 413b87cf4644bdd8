package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.tool.StopRequest;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.bus.SendFailure;
import com.tessivar.bms.can.tool.replay.ReplayPacer;

/**
 * Sends a plan's messages on their cycles, waiting for each deadline as {@code replay} does, until
 * stopped, until the time is up, or until each message has sent its count of frames. A frame that
 * no node acknowledges does not end the run: an ECU on a bench is often off or still starting when
 * the rest of its bus comes up, and CANlib sends the frame once it is there.
 */
public final class Simulator {
  /** Where the frames go: the tool's channel, or a test's recorder. */
  public interface Sender {
    void send(CanFrame frame) throws Exception;
  }

  private final SimulationPlan plan;
  private final CycleSchedule schedule;
  private final Runnable firstUnacknowledged;
  private long framesSent;
  private long framesUnacknowledged;

  /** {@code firstUnacknowledged} runs once, when a frame first goes unacknowledged. */
  public Simulator(SimulationPlan plan, Runnable firstUnacknowledged) {
    this.plan = plan;
    this.firstUnacknowledged = firstUnacknowledged;
    this.schedule = new CycleSchedule(plan.cycleNanos());
  }

  /**
   * Runs until {@code stop}, for {@code durationNanos} (0: no limit), or until every message has
   * sent {@code framesEach} frames (0: no count). A send that fails other than unacknowledged ends
   * the run with its exception.
   */
  public void run(long durationNanos, long framesEach, StopRequest stop, Sender sender)
      throws Exception {
    ReplayPacer pacer = new ReplayPacer(1);
    long start = pacer.deadlineOf(0);
    long end = pacer.deadlineOf(durationNanos);
    for (int index = schedule.next(); index >= 0; index = schedule.next()) {
      long due = pacer.deadlineOf(schedule.dueNanos(index));
      if (durationNanos > 0 && due - end >= 0) {
        // Nothing more is due in time; the run still lasts as long as asked.
        pacer.awaitDeadline(end, stop);
        return;
      }
      if (!pacer.awaitDeadline(due, stop)) return;
      SimulatedMessage message = plan.messages().get(index);
      try {
        sender.send(message.nextFrame());
      } catch (Exception failure) {
        if (!SendFailure.isUnacknowledged(failure.getMessage())) throw failure;
        if (framesUnacknowledged++ == 0) firstUnacknowledged.run();
      }
      framesSent++;
      schedule.sent(index, System.nanoTime() - start);
      if (framesEach > 0 && message.framesMade() >= framesEach) schedule.finish(index);
    }
  }

  public long framesSent() { return framesSent; }

  /** Frames handed to CANlib that no node had acknowledged when the send returned. */
  public long framesUnacknowledged() { return framesUnacknowledged; }

  /** Cycles left out because the sender was late for them (see {@link CycleSchedule}). */
  public long cyclesSkipped() { return schedule.skipped(); }
}
