package com.tessivar.bms.can.tool.decode;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.log.CanLogReader;
import com.tessivar.bms.can.tool.log.LoggedFrame;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;

/**
 * Reads logs, one after the other, on a thread of its own, while the caller decodes what came
 * before: reading and writing a large log take about as long as each other, so on two cores this
 * halves the time. Frames come in batches through a short queue, so memory stays bounded; a log
 * that cannot be read ends the frames before it, in order, then its reason.
 */
public final class ReadAhead implements AutoCloseable {
  /** Frames of one log, in file order. */
  public record Batch(Path log, List<LoggedFrame> frames) {}

  private static final int BATCH_FRAMES = 2048;
  private static final int BATCHES_AHEAD = 8;

  /** What the reading thread hands over: a batch, the end, or why reading stopped. */
  private record Handover(Batch batch, UsageException failure) {}

  private static final Handover END = new Handover(null, null);

  private final BlockingQueue<Handover> queue = new ArrayBlockingQueue<>(BATCHES_AHEAD);
  private final Thread reader;
  private volatile boolean closed;
  private boolean ended;

  public ReadAhead(List<Path> logs) {
    reader = new Thread(() -> readAll(logs), "velmora-can log reader");
    // A reader still waiting when the command ends (output closed) must not keep the JVM up.
    reader.setDaemon(true);
    reader.start();
  }

  /** The next batch in order; null after the last. Throws where a log could not be read. */
  public Batch next() throws UsageException, InterruptedException {
    if (ended) return null;
    Handover handover = queue.take();
    if (handover.failure() != null) {
      ended = true;
      throw handover.failure();
    }
    if (handover == END) {
      ended = true;
      return null;
    }
    return handover.batch();
  }

  /**
   * Stops the reading thread: it ends at its next batch. It is not waited for, since it may be
   * waiting for a pipe to say more; it does not keep the JVM up.
   */
  @Override
  public void close() {
    closed = true;
    queue.clear();
    reader.interrupt();
  }

  private void readAll(List<Path> logs) {
    try {
      for (Path log : logs) {
        try (CanLogReader in = CanLogReader.open(log)) {
          List<LoggedFrame> frames = new ArrayList<>(BATCH_FRAMES);
          try {
            for (LoggedFrame frame = in.next(); frame != null; frame = in.next()) {
              frames.add(frame);
              if (frames.size() == BATCH_FRAMES) {
                hand(new Handover(new Batch(log, frames), null));
                frames = new ArrayList<>(BATCH_FRAMES);
              }
            }
          } finally {
            // The frames before a bad line are decoded before its reason is told.
            if (!frames.isEmpty()) hand(new Handover(new Batch(log, frames), null));
          }
        }
      }
      hand(END);
    } catch (UsageException failure) {
      handQuietly(new Handover(null, failure));
    } catch (InterruptedException stopped) {
      // close(): the caller wants no more.
    }
  }

  private void hand(Handover handover) throws InterruptedException {
    if (closed) throw new InterruptedException();
    queue.put(handover);
  }

  private void handQuietly(Handover handover) {
    try {
      hand(handover);
    } catch (InterruptedException stopped) {
      // close(): nobody waits for the reason any more.
    }
  }
}
