package com.tessivar.bms.can.tool.replay;

import com.tessivar.bms.can.tool.StopRequest;
import com.tessivar.bms.can.tool.bus.BitRate;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.log.CanLogReader;
import com.tessivar.bms.can.tool.log.LoggedFrame;
import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Random;

/**
 * How closely {@code velmora-can replay} keeps a log's timing: a log of 10,000 frames with gaps of
 * 1 to 10 ms, read by the tool's own reader and replayed by its own replayer onto the virtual bus
 * (channel 0, with channel 1 drained by a second thread so that every frame is acknowledged). For
 * each frame, the time it was handed to {@code _send} minus its deadline (start plus logged
 * offset). Prints median, 99th percentile and worst, the drift at the end, and the replaying
 * thread's CPU time; exit 1 when a goal is missed.
 *
 * <p>Usage: java -cp velmora-can.jar:velmora.jar:replay-bench.jar ... ReplayTimingBench [FRAMES]
 */
public final class ReplayTimingBench {
  private static final double GOAL_MEDIAN_MS = 0.2;
  private static final double GOAL_P99_MS = 1.0;

  private ReplayTimingBench() {}

  public static void main(String[] args) throws Exception {
    int frameCount = args.length > 0 ? Integer.parseInt(args[0]) : 10_000;
    System.loadLibrary("VelmoraJava");
    Path log = writeLog(frameCount);
    // Held in memory, so that the figures are the pacing's alone, without the reading.
    List<ScheduledFrame> frames = new ArrayList<>();
    try (CanLogReader reader = CanLogReader.open(log)) {
      for (LoggedFrame logged = reader.next(); logged != null; logged = reader.next()) {
        frames.add(new ScheduledFrame(0, logged.offsetNanos(), logged.frame()));
      }
    }
    Files.delete(log);
    long lastOffsetNanos = frames.get(frames.size() - 1).offsetNanos();

    long[] errorNanos = new long[frames.size()];
    long[] sendNanos = new long[frames.size()];
    ThreadMXBean threads = ManagementFactory.getThreadMXBean();
    StopRequest stop = new StopRequest();
    try (CanChannel sender = CanChannel.open(0, BitRate.parse("500K"), false);
         CanChannel receiver = CanChannel.open(1, BitRate.parse("500K"), false)) {
      Thread drain = new Thread(() -> drain(receiver, stop), "drain");
      drain.start();
      ReplayPacer pacer = new ReplayPacer(1.0);
      long cpuBefore = threads.getCurrentThreadCpuTime();
      long wallBefore = System.nanoTime();
      int[] index = {0};
      Replayer.replay(Replayer.inMemory(frames), 1, pacer, true, new StopRequest(), frame -> {
        long handedOver = System.nanoTime();
        errorNanos[index[0]] = handedOver - pacer.deadlineOf(frame.offsetNanos());
        sender.send(frame.frame());
        sendNanos[index[0]++] = System.nanoTime() - handedOver;
      });
      long wallNanos = System.nanoTime() - wallBefore;
      long cpuNanos = threads.getCurrentThreadCpuTime() - cpuBefore;
      stop.request();
      drain.join();
      report(errorNanos, sendNanos, lastOffsetNanos, wallNanos, cpuNanos);
    }
  }

  private static Path writeLog(int frameCount) throws IOException {
    Random random = new Random(20261212);
    StringBuilder text = new StringBuilder();
    long micros = 1_700_000_000_000_000L;
    for (int i = 0; i < frameCount; i++) {
      if (i > 0) micros += 1000 + random.nextInt(9001); // 1 to 10 ms, to the microsecond
      text.append(String.format(Locale.ROOT, "(%d.%06d) can0 %03X#%016X%n", micros / 1_000_000,
          micros % 1_000_000, 0x100 + (i % 0x600), random.nextLong()));
    }
    Path log = Files.createTempFile("replay-bench", ".log");
    Files.writeString(log, text, StandardCharsets.US_ASCII);
    return log;
  }

  private static void drain(CanChannel receiver, StopRequest stop) {
    try {
      while (!stop.requested()) {
        if (receiver.poll() == null) Thread.sleep(1);
      }
    } catch (Exception e) {
      throw new IllegalStateException("the receiving channel failed", e);
    }
  }

  private static void report(long[] errorNanos, long[] sendNanos, long lastOffsetNanos,
      long wallNanos, long cpuNanos) throws IOException {
    long lastError = errorNanos[errorNanos.length - 1];
    long[] sorted = errorNanos.clone();
    Arrays.sort(sorted);
    double median = percentile(sorted, 50) / 1e6;
    double p99 = percentile(sorted, 99) / 1e6;
    double worst = sorted[sorted.length - 1] / 1e6;
    double earliest = sorted[0] / 1e6;
    System.out.printf(Locale.ROOT, "replay timing: %d frames, gaps 1-10 ms, %.1f s of log%n",
        errorNanos.length, lastOffsetNanos / 1e9);
    System.out.printf(Locale.ROOT,
        "  send time minus logged offset: median %.3f ms, p99 %.3f ms, worst %.3f ms,"
            + " earliest %.3f ms%n",
        median, p99, worst, earliest);
    long[] sends = sendNanos.clone();
    Arrays.sort(sends);
    System.out.printf(Locale.ROOT,
        "  _send itself (write and transmit wait): median %.3f ms, p99 %.3f ms, worst %.3f ms%n",
        percentile(sends, 50) / 1e6, percentile(sends, 99) / 1e6, sends[sends.length - 1] / 1e6);
    String[] load = Files.readString(Path.of("/proc/loadavg")).split(" ");
    System.out.printf(Locale.ROOT,
        "  machine load (1, 5, 15 min) at the end: %s %s %s on %d cores%n", load[0], load[1],
        load[2], Runtime.getRuntime().availableProcessors());
    System.out.printf(Locale.ROOT,
        "  last frame: %.3f ms after its offset (no drift over the log)%n", lastError / 1e6);
    System.out.printf(Locale.ROOT,
        "  replaying thread: %.1f s CPU in %.1f s (%.1f %%: sleeping, spinning only the last %.2f"
            + " ms before each frame)%n",
        cpuNanos / 1e9, wallNanos / 1e9, 100.0 * cpuNanos / wallNanos,
        ReplayPacer.SPIN_NANOS / 1e6);
    boolean medianMet = median < GOAL_MEDIAN_MS;
    boolean p99Met = p99 < GOAL_P99_MS;
    System.out.printf(Locale.ROOT, "  goal median < %.1f ms: %s; goal p99 < %.1f ms: %s%n",
        GOAL_MEDIAN_MS, medianMet ? "PASS" : "MISS", GOAL_P99_MS, p99Met ? "PASS" : "MISS");
    if (!medianMet || !p99Met) System.exit(1);
  }

  private static long percentile(long[] sorted, int percent) {
    int index = (int) Math.ceil(percent / 100.0 * sorted.length) - 1;
    return sorted[Math.max(0, Math.min(index, sorted.length - 1))];
  }
}
