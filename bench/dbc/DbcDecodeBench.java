package com.tessivar.bms.can.kvaser.bench;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.SignalValue;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Random;

/**
 * What velmora-dbc costs per frame: one 10-signal message decoded from 12-byte receive records,
 * into the caller's arrays (the allocation-free path, with and without the message lookup) and
 * into a list of values (the allocating path, for contrast), with the heap bytes of each.
 *
 * <p>Every round runs each case in batches over the same 1024 seeded random records; a round's
 * figure is its median batch (the one no other process interrupted, on a shared machine) and the
 * result is the median over the timed rounds. Cases interleave in every round, so load drift hits
 * them alike. Heap bytes are read around every timed round's batches.
 *
 * <p>Usage: {@code DbcDecodeBench DBC [--rounds N] [--warm-up-rounds N] [--batches N]}. Prints a
 * table and one {@code RESULT} line per case for bench/dbc-frame-cost.sh. Exit status: 0 when the
 * goals hold, 1 when one is missed, 2 when the run itself failed.
 */
public final class DbcDecodeBench {
  private static final String MESSAGE = "Inverter_Status";
  private static final int SIGNALS = 10;
  private static final int RECORDS = 1024;
  private static final long SEED = 0x5EED_DBC;
  private static final double GOAL_NS_PER_FRAME = 250;

  private final CanDatabase database;
  private final CanMessage message;
  private final byte[][] records = new byte[RECORDS][];
  // Fields, so the decoder's stores are visible outside the loop and cannot be dropped.
  private final long[] raw = new long[SIGNALS];
  private final double[] physical = new double[SIGNALS];
  /** Folds every frame's result in; printed at the end so the work cannot be optimised away. */
  private long sink;

  private DbcDecodeBench(CanDatabase database) {
    this.database = database;
    message = database.message(MESSAGE);
    if (message == null || message.signals().size() != SIGNALS) {
      throw new IllegalStateException("the database needs a message " + MESSAGE + " of "
          + SIGNALS + " signals; is it bench/dbc/inverter.dbc?");
    }
    Random random = new Random(SEED);
    for (int i = 0; i < RECORDS; i++) {
      byte[] record = new byte[CanDatabase.RECORD_LENGTH];
      random.nextBytes(record);
      int id = message.id();
      record[0] = (byte) (id >>> 24);
      record[1] = (byte) (id >>> 16);
      record[2] = (byte) (id >>> 8);
      record[3] = (byte) id;
      records[i] = record;
    }
  }

  /** One way of decoding, run over every record once per batch. */
  private abstract static class DecodeCase {
    /** The name in the RESULT lines: no spaces. */
    final String key;
    final String name;
    final boolean allocationFree;
    final Samples nsPerFrame;
    long heapBytes;
    long framesMeasured;

    DecodeCase(String key, String name, boolean allocationFree, int rounds) {
      this.key = key;
      this.name = name;
      this.allocationFree = allocationFree;
      nsPerFrame = new Samples(rounds);
    }

    /** Decodes every record once; returns what the sink takes in. */
    abstract long batch();
  }

  private final class IntoArrays extends DecodeCase {
    IntoArrays(int rounds) { super("decodeRecordInto", "decodeRecordInto (arrays)", true, rounds); }

    @Override
    long batch() {
      long fold = 0;
      for (int i = 0; i < RECORDS; i++) {
        int decoded = message.decodeRecordInto(records[i], raw, physical);
        fold += decoded + raw[i % SIGNALS];
      }
      return fold;
    }
  }

  private final class LookupIntoArrays extends DecodeCase {
    LookupIntoArrays(int rounds) {
      super("findMessage+decodeRecordInto", "findMessage + decodeRecordInto", true, rounds);
    }

    @Override
    long batch() {
      long fold = 0;
      for (int i = 0; i < RECORDS; i++) {
        byte[] record = records[i];
        int decoded = database.findMessage(record).decodeRecordInto(record, raw, physical);
        fold += decoded + raw[i % SIGNALS];
      }
      return fold;
    }
  }

  private final class IntoList extends DecodeCase {
    IntoList(int rounds) {
      super("decodeRecord", "decodeRecord (List<SignalValue>)", false, rounds);
    }

    @Override
    long batch() {
      long fold = 0;
      for (int i = 0; i < RECORDS; i++) {
        List<SignalValue> values = message.decodeRecord(records[i]);
        fold += values.size() + values.get(i % SIGNALS).raw();
      }
      return fold;
    }
  }

  public static void main(String[] args) {
    try {
      Options options = Options.parse(args);
      CanDatabase database = CanDatabase.read(options.dbc);
      System.exit(new DbcDecodeBench(database).run(options));
    } catch (Throwable t) {
      System.err.println("DbcDecodeBench: the benchmark run failed: " + t);
      t.printStackTrace();
      System.exit(2);
    }
  }

  private int run(Options options) throws Exception {
    checkPathsAgree();
    String loadBefore = loadAverage();
    HeapMeter heap = new HeapMeter();
    DecodeCase[] cases = {new IntoArrays(options.rounds), new LookupIntoArrays(options.rounds),
        new IntoList(options.rounds)};
    long[] batchNanos = new long[options.batches];
    for (int round = 0; round < options.warmUpRounds + options.rounds; round++) {
      boolean timed = round >= options.warmUpRounds;
      for (DecodeCase decodeCase : cases) {
        long heapBefore = heap.now();
        for (int b = 0; b < options.batches; b++) {
          long start = System.nanoTime();
          sink += decodeCase.batch();
          batchNanos[b] = System.nanoTime() - start;
        }
        long bytes = heap.since(heapBefore);
        if (timed) {
          decodeCase.heapBytes += bytes;
          decodeCase.framesMeasured += (long) options.batches * RECORDS;
          decodeCase.nsPerFrame.add(medianOf(batchNanos) / RECORDS);
        }
      }
    }
    String loadAfter = loadAverage();

    System.out.printf("Machine: %s, %d cores; %s %s; load average before %s, after %s%n",
        cpuName(), Runtime.getRuntime().availableProcessors(), System.getProperty("java.vm.name"),
        System.getProperty("java.runtime.version"), loadBefore, loadAfter);
    System.out.printf("Message %s: %d signals, %d bytes; %d seeded random records.%n", MESSAGE,
        SIGNALS, message.length(), RECORDS);
    System.out.printf("ns per frame: median of %d rounds (min-max) after %d warm-up rounds; a"
            + " round's figure is its median batch of %d frames (%d batches)%n",
        options.rounds, options.warmUpRounds, RECORDS, options.batches);
    System.out.printf("  %-34s %9s  %-13s %14s %16s  %s%n", "case", "ns/frame", "min-max",
        "heap bytes", "frames", "heap bytes/frame");
    for (DecodeCase decodeCase : cases) {
      double perFrame = (double) decodeCase.heapBytes / decodeCase.framesMeasured;
      System.out.printf("  %-34s %9.1f  %-13s %,14d %,16d  %.2f%n", decodeCase.name,
          decodeCase.nsPerFrame.median(),
          String.format("%.1f-%.1f", decodeCase.nsPerFrame.min(), decodeCase.nsPerFrame.max()),
          decodeCase.heapBytes, decodeCase.framesMeasured, perFrame);
    }
    System.out.println();
    for (DecodeCase decodeCase : cases) {
      System.out.printf("RESULT %s ns=%.1f heap_bytes=%d frames=%d%n",
          decodeCase.key, decodeCase.nsPerFrame.median(), decodeCase.heapBytes,
          decodeCase.framesMeasured);
    }
    DecodeCase goalCase = cases[0];
    boolean timeHolds = goalCase.nsPerFrame.median() <= GOAL_NS_PER_FRAME;
    boolean heapHolds = true;
    for (DecodeCase decodeCase : cases) {
      heapHolds &= !decodeCase.allocationFree || decodeCase.heapBytes == 0;
    }
    System.out.printf("Goal, %s: <= %.0f ns per frame: %s; allocation-free paths: 0 heap bytes:"
            + " %s%n",
        goalCase.name, GOAL_NS_PER_FRAME, timeHolds ? "PASS" : "MISS", heapHolds ? "PASS" : "MISS");
    System.out.println("(sink " + sink + ")");
    return timeHolds && heapHolds ? 0 : 1;
  }

  /** Both paths must give the same values for every record, or the figures compare nothing. */
  private void checkPathsAgree() {
    for (byte[] record : records) {
      int decoded = message.decodeRecordInto(record, raw, physical);
      List<SignalValue> values = message.decodeRecord(record);
      if (decoded != SIGNALS || values.size() != SIGNALS) {
        throw new IllegalStateException("expected " + SIGNALS + " signals per frame, got "
            + decoded + " and " + values.size());
      }
      for (SignalValue value : values) {
        int index = value.signal().index();
        if (raw[index] != value.raw()
            || Double.compare(physical[index], value.value()) != 0) {
          throw new IllegalStateException("decodeRecordInto and decodeRecord disagree on "
              + value.signal().name() + ": " + raw[index] + "/" + physical[index] + " against "
              + value);
        }
      }
    }
  }

  private static double medianOf(long[] values) {
    long[] sorted = values.clone();
    java.util.Arrays.sort(sorted);
    int middle = sorted.length / 2;
    return sorted.length % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
  }

  private static String loadAverage() {
    try {
      String[] fields = Files.readString(Path.of("/proc/loadavg")).trim().split(" ");
      return fields[0] + " " + fields[1] + " " + fields[2];
    } catch (Exception e) {
      return "unknown";
    }
  }

  private static String cpuName() {
    try {
      for (String line : Files.readAllLines(Path.of("/proc/cpuinfo"))) {
        if (line.startsWith("model name")) return line.substring(line.indexOf(':') + 1).trim();
      }
    } catch (Exception e) {
      // The name is only a label in the report.
    }
    return "unknown CPU";
  }

  private static final class Options {
    Path dbc;
    int rounds = 31;
    int warmUpRounds = 30;
    int batches = 200;

    static Options parse(String[] args) {
      Options options = new Options();
      for (int i = 0; i < args.length; i++) {
        String arg = args[i];
        if (arg.startsWith("--") && i + 1 < args.length) {
          int value = Integer.parseInt(args[++i]);
          if (value < 1) throw new IllegalArgumentException(arg + " must be at least 1");
          switch (arg) {
            case "--rounds": options.rounds = value; break;
            case "--warm-up-rounds": options.warmUpRounds = value; break;
            case "--batches": options.batches = value; break;
            default: throw new IllegalArgumentException("unknown option " + arg);
          }
        } else if (options.dbc == null && !arg.startsWith("--")) {
          options.dbc = Path.of(arg);
        } else {
          throw new IllegalArgumentException("usage: DbcDecodeBench DBC [--rounds N]"
              + " [--warm-up-rounds N] [--batches N]");
        }
      }
      if (options.dbc == null) throw new IllegalArgumentException("no DBC file given");
      return options;
    }
  }
}
