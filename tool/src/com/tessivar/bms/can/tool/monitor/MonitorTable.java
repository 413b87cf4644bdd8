package com.tessivar.bms.can.tool.monitor;

import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeMap;

/**
 * The monitor's table: one row per channel and identifier, with the last data, how many frames,
 * their mean period, how long ago the last one came, and which bytes changed from the frame
 * before. Rows are sorted by identifier, then channel.
 */
public final class MonitorTable {
  static final String HEADER = "ch  id        count  period ms    ago ms  len  data (* changed)";

  private record Key(long id, boolean extended, int channel) {}

  private static final Comparator<Key> ORDER =
      Comparator.comparingLong(Key::id).thenComparing(Key::extended).thenComparingInt(Key::channel);

  private static final class Row {
    byte[] data;
    byte[] previous;
    long count;
    long firstNanos;
    long lastNanos;
  }

  private final Map<Key, Row> rows = new TreeMap<>(ORDER);
  private long frames;

  /** Counts a frame that channel {@code channel} received at {@code nanos} (monotonic). */
  public void add(int channel, CanFrame frame, long nanos) {
    Row row = rows.computeIfAbsent(new Key(frame.id(), frame.extended(), channel), k -> new Row());
    row.previous = row.data;
    row.data = frame.data();
    if (row.count == 0) row.firstNanos = nanos;
    row.count++;
    row.lastNanos = nanos;
    frames++;
  }

  /** Starts every count and period afresh; the rows and their last data stay. */
  public void clearCounts() {
    for (Row row : rows.values()) {
      row.count = 0;
      row.previous = null;
    }
    frames = 0;
  }

  /** Drops the rows whose last frame is older than {@code maxAgeNanos} at {@code nowNanos}. */
  public void dropOlderThan(long maxAgeNanos, long nowNanos) {
    rows.values().removeIf(row -> nowNanos - row.lastNanos > maxAgeNanos);
  }

  public int rowCount() { return rows.size(); }

  public long frameCount() { return frames; }

  /** The rows as text lines, under {@link #HEADER}, as at {@code nowNanos}. */
  public List<String> lines(long nowNanos) {
    List<String> lines = new ArrayList<>();
    for (Map.Entry<Key, Row> entry : rows.entrySet()) {
      Key key = entry.getKey();
      Row row = entry.getValue();
      String period = row.count >= 2 ? String.format(Locale.ROOT, "%.1f",
                          (row.lastNanos - row.firstNanos) / 1e6 / (row.count - 1))
                                     : "-";
      StringBuilder line =
          new StringBuilder(String.format(Locale.ROOT, "%2d  %-8s %6d %10s %9d  [%d] ",
              key.channel(), String.format(Locale.ROOT, key.extended() ? "%08X" : "%03X", key.id()),
              row.count, period, (nowNanos - row.lastNanos) / 1_000_000, row.data.length));
      for (int i = 0; i < row.data.length; i++) {
        boolean changed =
            row.previous != null && (i >= row.previous.length || row.previous[i] != row.data[i]);
        line.append(String.format(Locale.ROOT, " %02X", row.data[i] & 0xFF))
            .append(changed ? '*' : ' ');
      }
      lines.add(line.toString().stripTrailing());
    }
    return lines;
  }
}
