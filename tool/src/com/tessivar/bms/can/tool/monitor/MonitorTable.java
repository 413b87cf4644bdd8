package com.tessivar.bms.can.tool.monitor;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.dbc.SignalValue;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.signals.DatabaseLength;
import com.tessivar.bms.can.tool.signals.SignalLine;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeMap;

/**
 * The monitor's table: one row per channel and identifier, with the last data, how many frames,
 * their mean period, how long ago the last one came, and which bytes changed from the frame
 * before. Rows are sorted by identifier, then channel.
 *
 * <p>With a database, a row of a message it knows is named by the message, its frames take the
 * database's length, and under the row each signal seen so far shows its last value, unit and
 * label, marked when the last frame that carried it changed it. A multiplexed signal is carried
 * only by some frames of its message, so its mark and value stay until its next frame.
 */
public final class MonitorTable {
  private static final String MESSAGE_HEADING = "message";
  private static final String ROW_HEADING = "ch  id       ";

  private record Key(long id, boolean extended, int channel) {}

  private static final Comparator<Key> ORDER =
      Comparator.comparingLong(Key::id).thenComparing(Key::extended).thenComparingInt(Key::channel);

  private static final class Row {
    CanMessage message; // null: not in the database, or no database
    SignalValue[] signals; // by CanSignal.index(), null until seen
    boolean[] signalChanged;
    byte[] data;
    byte[] previous;
    long count;
    long firstNanos;
    long lastNanos;
  }

  private final Map<Key, Row> rows = new TreeMap<>(ORDER);
  private final CanDatabase database; // null: bytes only
  private final int messageWidth;
  private long frames;

  /** A table of bytes only. */
  public MonitorTable() { this(null); }

  /** A table that names and decodes the messages {@code database} knows (null: bytes only). */
  public MonitorTable(CanDatabase database) {
    this.database = database;
    int width = MESSAGE_HEADING.length();
    if (database != null) {
      for (CanMessage message : database.messages()) {
        width = Math.max(width, message.name().length());
      }
    }
    messageWidth = width;
  }

  /** The heading line over {@link #lines}. */
  public String header() {
    String message = database == null ? "" : " " + pad(MESSAGE_HEADING, messageWidth) + " ";
    return ROW_HEADING + message + " count  period ms    ago ms  len  data (* changed)";
  }

  /** Counts a frame that channel {@code channel} received at {@code nanos} (monotonic). */
  public void add(int channel, CanFrame frame, long nanos) {
    Row row = rows.computeIfAbsent(
        new Key(frame.id(), frame.extended(), channel), key -> newRow(key.id(), key.extended()));
    // The row looked its message up once; a frame of it takes the message's length.
    frame = DatabaseLength.restore(frame, row.message);
    row.previous = row.data;
    row.data = frame.data();
    if (row.message != null) {
      for (SignalValue value : row.message.decode(row.data)) {
        int index = value.signal().index();
        SignalValue last = row.signals[index];
        row.signalChanged[index] = last != null && last.raw() != value.raw();
        row.signals[index] = value;
      }
    }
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
      if (row.signalChanged != null) Arrays.fill(row.signalChanged, false);
    }
    frames = 0;
  }

  private Row newRow(long id, boolean extended) {
    Row row = new Row();
    row.message = database == null ? null : database.findMessage((int) id, extended);
    if (row.message != null) {
      row.signals = new SignalValue[row.message.signals().size()];
      row.signalChanged = new boolean[row.signals.length];
    }
    return row;
  }

  /** Drops the rows whose last frame is older than {@code maxAgeNanos} at {@code nowNanos}. */
  public void dropOlderThan(long maxAgeNanos, long nowNanos) {
    rows.values().removeIf(row -> nowNanos - row.lastNanos > maxAgeNanos);
  }

  public int rowCount() { return rows.size(); }

  public long frameCount() { return frames; }

  /**
   * The rows as text lines, under {@link #header}, as at {@code nowNanos}: with a database, each
   * known message's row is followed by a line per signal seen.
   */
  public List<String> lines(long nowNanos) {
    List<String> lines = new ArrayList<>();
    for (Map.Entry<Key, Row> entry : rows.entrySet()) {
      Key key = entry.getKey();
      Row row = entry.getValue();
      String period = row.count >= 2 ? String.format(Locale.ROOT, "%.1f",
                          (row.lastNanos - row.firstNanos) / 1e6 / (row.count - 1))
                                     : "-";
      StringBuilder line = new StringBuilder(String.format(Locale.ROOT, "%2d  %-8s ", key.channel(),
          String.format(Locale.ROOT, key.extended() ? "%08X" : "%03X", key.id())));
      if (database != null) {
        line.append(' ')
            .append(pad(row.message == null ? "-" : row.message.name(), messageWidth))
            .append(' ');
      }
      line.append(String.format(Locale.ROOT, "%6d %10s %9d  [%d] ", row.count, period,
          (nowNanos - row.lastNanos) / 1_000_000, row.data.length));
      for (int i = 0; i < row.data.length; i++) {
        boolean changed =
            row.previous != null && (i >= row.previous.length || row.previous[i] != row.data[i]);
        line.append(String.format(Locale.ROOT, " %02X", row.data[i] & 0xFF))
            .append(changed ? '*' : ' ');
      }
      lines.add(line.toString().stripTrailing());
      if (row.message != null) addSignalLines(row, lines);
    }
    return lines;
  }

  /**
   * {@code Name  value unit (label)} under the message column, names aligned over all of the
   * message's signals, so that values do not move as multiplexed ones appear.
   */
  private void addSignalLines(Row row, List<String> lines) {
    int nameWidth = 0;
    for (CanSignal signal : row.message.signals()) {
      nameWidth = Math.max(nameWidth, signal.name().length());
    }
    String indent = " ".repeat(ROW_HEADING.length() + 3);
    for (int i = 0; i < row.signals.length; i++) {
      SignalValue value = row.signals[i];
      if (value == null) continue;
      lines.add(indent + pad(value.signal().name(), nameWidth) + "  " + SignalLine.valueText(value)
          + (row.signalChanged[i] ? "*" : ""));
    }
  }

  private static String pad(String text, int width) {
    return text.length() >= width ? text : text + " ".repeat(width - text.length());
  }
}
