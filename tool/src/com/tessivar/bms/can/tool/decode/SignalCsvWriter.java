package com.tessivar.bms.can.tool.decode;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.dbc.SignalValueType;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.log.LoggedFrame;
import com.tessivar.bms.can.tool.signals.PhysicalValueText;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Map;

/**
 * Writes logged frames as CSV, one record per decoded signal:
 * {@code time,channel,id,message,signal,raw,value,unit,label}. It keeps nothing per frame, so a log
 * of any length is written in the same memory; what it could not decode it counts for
 * {@link #skippedReport}. A log holds the same few messages and values over and over, so each
 * message's quoted texts are made once and each signal's last value texts are kept.
 */
public final class SignalCsvWriter {
  public static final String HEADER = "time,channel,id,message,signal,raw,value,unit,label";

  private static final byte[] HEX = "0123456789ABCDEF".getBytes(StandardCharsets.US_ASCII);
  private static final byte[] RECORD_END = bytes(CsvText.RECORD_END);
  /** Records are gathered here as UTF-8 and written in blocks of about this many bytes. */
  private static final int BLOCK = 64 * 1024;
  /** Channel names seen, with their fields: a log has a few, a strange one no more than this. */
  private static final int MAX_CHANNELS_KEPT = 256;

  private final CanDatabase database;
  private final OutputStream out;
  private byte[] records = new byte[2 * BLOCK];
  private int used;
  private final Map<CanMessage, MessageColumns> columns = new IdentityHashMap<>();
  private final Map<String, byte[]> channelFields = new HashMap<>();
  private final byte[] idDigits = new byte[8];
  private byte[] timeBytes = new byte[32];
  /** The fields a frame's records share: time,channel,id,message, */
  private byte[] prefix = new byte[128];

  private long unknownFrames;
  private String firstUnknown;
  private long signalsPastEnd;
  private String firstPastEnd;
  /** Remote, error and CAN FD frames, by kind: a real bus's log holds them, no database. */
  private final long[] framesOfKind = new long[LoggedFrame.Kind.values().length];
  private final String[] firstOfKind = new String[LoggedFrame.Kind.values().length];

  public SignalCsvWriter(CanDatabase database, OutputStream out) {
    this.database = database;
    this.out = out;
  }

  public void writeHeader() throws IOException {
    put(bytes(HEADER));
    put(RECORD_END);
  }

  /** Writes out every record so far, and flushes the stream. */
  public void flush() throws IOException {
    handOver();
    out.flush();
  }

  /**
   * Writes the records of one frame of {@code log}; a frame the database lacks, or of another kind
   * than a data frame, is counted.
   */
  public void write(LoggedFrame logged, Path log) throws IOException {
    if (!logged.isData()) {
      int kind = logged.kind().ordinal();
      if (framesOfKind[kind]++ == 0) firstOfKind[kind] = log + ":" + logged.line();
      return;
    }
    CanFrame frame = logged.frame();
    CanMessage message = database.findMessage(frame.id(), frame.extended());
    if (message == null) {
      if (unknownFrames++ == 0) firstUnknown = idText(frame) + " at " + log + ":" + logged.line();
      return;
    }
    MessageColumns known = columns.computeIfAbsent(message, MessageColumns::new);
    byte[] data = frame.data();
    known.decode(data);
    int prefixLength = prefix(logged, frame, known.nameField);
    for (int i = 0; i < known.signals.length; i++) {
      if (!known.isPresent(i)) {
        if (known.liesPastEnd(i, data.length)) {
          if (signalsPastEnd++ == 0) {
            firstPastEnd =
                message.name() + "." + known.signals[i].name() + " at " + log + ":" + logged.line();
          }
        }
        continue;
      }
      known.updateTexts(i);
      put(prefix, prefixLength);
      put(known.signalFields[i]);
      put(known.lastRawText[i], known.lastRawLength[i]);
      put((byte) ',');
      put(known.lastValueText[i], known.lastValueLength[i]);
      put(known.unitFields[i]);
      put(known.lastLabelField[i]);
      put(RECORD_END);
    }
    if (used >= BLOCK) handOver();
  }

  /** Writes time,channel,id,message, into {@link #prefix}; returns its length. */
  private int prefix(LoggedFrame logged, CanFrame frame, byte[] messageField) {
    int timeLength = timeBytes(logged.timeText());
    byte[] channel = channelField(logged.source());
    int idLength = idDigits(frame);
    int length = timeLength + channel.length + idLength + messageField.length + 4;
    if (prefix.length < length) prefix = new byte[length];
    int at = prefixField(0, timeBytes, timeLength);
    at = prefixField(at, channel, channel.length);
    at = prefixField(at, idDigits, idLength);
    return prefixField(at, messageField, messageField.length);
  }

  /** A field and its comma into {@link #prefix} at {@code at}; where the next one goes. */
  private int prefixField(int at, byte[] field, int length) {
    System.arraycopy(field, 0, prefix, at, length);
    prefix[at + length] = ',';
    return at + length + 1;
  }

  private byte[] channelField(String source) {
    byte[] field = channelFields.get(source);
    if (field == null) {
      if (channelFields.size() == MAX_CHANNELS_KEPT) channelFields.clear();
      field = bytes(CsvText.field(source));
      channelFields.put(source, field);
    }
    return field;
  }

  private void put(byte b) {
    if (used == records.length) grow(1);
    records[used++] = b;
  }

  private void put(byte[] bytes) { put(bytes, bytes.length); }

  private void put(byte[] bytes, int length) {
    if (used + length > records.length) grow(length);
    System.arraycopy(bytes, 0, records, used, length);
    used += length;
  }

  /**
   * The frame's time stamp into {@link #timeBytes}, once for all its records: ASCII digits as the
   * readers check them, else UTF-8.
   */
  private int timeBytes(String text) {
    int length = text.length();
    if (timeBytes.length < length) timeBytes = new byte[length];
    for (int i = 0; i < length; i++) {
      char c = text.charAt(i);
      if (c >= 0x80) {
        timeBytes = bytes(text);
        return timeBytes.length;
      }
      timeBytes[i] = (byte) c;
    }
    return length;
  }

  private void grow(int needed) {
    records = Arrays.copyOf(records, Math.max(2 * records.length, used + needed));
  }

  private void handOver() throws IOException {
    out.write(records, 0, used);
    used = 0;
  }

  private static byte[] bytes(String text) { return text.getBytes(StandardCharsets.UTF_8); }

  /** What was skipped, one line each (without the program's name); empty when nothing was. */
  public List<String> skippedReport() {
    List<String> lines = new ArrayList<>();
    if (unknownFrames > 0) {
      lines.add("skipped " + count(unknownFrames, "frame") + " that the database does not know"
          + " (the first: " + firstUnknown + ")");
    }
    for (LoggedFrame.Kind kind : LoggedFrame.Kind.values()) {
      long n = framesOfKind[kind.ordinal()];
      if (n == 0) continue;
      lines.add("skipped " + count(n, kind.noun()) + whyNotDecoded(kind)
          + " (the first: " + firstOfKind[kind.ordinal()] + ")");
    }
    if (signalsPastEnd > 0) {
      lines.add("skipped " + count(signalsPastEnd, "signal") + " lying past the end of a frame"
          + " shorter than its message (the first: " + firstPastEnd + ")");
    }
    return lines;
  }

  private static String whyNotDecoded(LoggedFrame.Kind kind) {
    return switch (kind) {
      case REMOTE -> ": no data to decode";
      case ERROR -> ": bus errors, not messages";
      case FD -> ": decode reads classic CAN frames only";
      case DATA -> throw new IllegalArgumentException("a data frame is decoded");
    };
  }

  public long unknownFrames() { return unknownFrames; }

  public long signalsPastEnd() { return signalsPastEnd; }

  private static String count(long n, String noun) { return n + " " + noun + (n == 1 ? "" : "s"); }

  /** The identifier's hex digits into {@link #idDigits}: 3 for a standard frame, 8 extended. */
  private int idDigits(CanFrame frame) {
    int length = frame.extended() ? 8 : 3;
    int id = frame.id();
    for (int i = length - 1; i >= 0; i--) {
      idDigits[i] = HEX[id & 0xF];
      id >>>= 4;
    }
    return length;
  }

  private String idText(CanFrame frame) {
    return new String(idDigits, 0, idDigits(frame), StandardCharsets.US_ASCII);
  }

  /** A long's decimal digits at the start of {@code into} (24 bytes or more); their length. */
  static int digitsInto(long value, byte[] into) {
    int at = PhysicalValueText.SHORT_TEXT_ROOM;
    // Negative all the way, so that Long.MIN_VALUE needs no case of its own; an int's division
    // is the cheaper one, and most raw values fit it.
    if (value > Integer.MIN_VALUE && value < Integer.MAX_VALUE) {
      int rest = (int) value;
      if (rest > 0) rest = -rest;
      do {
        into[--at] = (byte) ('0' - rest % 10);
        rest /= 10;
      } while (rest != 0);
    } else {
      long rest = value;
      if (rest > 0) rest = -rest;
      do {
        into[--at] = (byte) ('0' - rest % 10);
        rest /= 10;
      } while (rest != 0);
    }
    if (value < 0) into[--at] = '-';
    int length = PhysicalValueText.SHORT_TEXT_ROOM - at;
    System.arraycopy(into, at, into, 0, length);
    return length;
  }

  /** One message's fields as UTF-8, its decode arrays, and each signal's last value texts. */
  private static final class MessageColumns {
    private static final byte[] EMPTY = new byte[0];
    /** 2^53: every integer up to it is a double exactly. */
    private static final long EXACT_DOUBLE_INTEGER = 1L << 53;

    final CanMessage message;
    final CanSignal[] signals;
    final byte[] nameField;
    /** Each signal's name field and the comma after it. */
    final byte[][] signalFields;
    /** Each signal's unit field with the commas either side. */
    final byte[][] unitFields;
    final List<Map<Long, byte[]>> labelFields;
    final long[] raw;
    final double[] physical;
    // The texts of each signal's raw value seen last; a log repeats values far more than not.
    final long[] lastRaw;
    // Reused buffers: a value's text is written over the last one, no allocation per change.
    final byte[][] lastRawText;
    final int[] lastRawLength;
    final byte[][] lastValueText;
    final int[] lastValueLength;
    final boolean[] textsKnown;
    final byte[][] lastLabelField;

    MessageColumns(CanMessage message) {
      this.message = message;
      nameField = bytes(CsvText.field(message.name()));
      signals = message.signals().toArray(new CanSignal[0]);
      int n = signals.length;
      signalFields = new byte[n][];
      unitFields = new byte[n][];
      labelFields = new ArrayList<>(n);
      for (int i = 0; i < n; i++) {
        CanSignal signal = signals[i];
        signalFields[i] = bytes(CsvText.field(signal.name()) + ",");
        String unit = signal.unit() == null ? "" : signal.unit();
        unitFields[i] = bytes("," + CsvText.field(unit) + ",");
        Map<Long, byte[]> labels = new HashMap<>();
        signal.valueLabels().forEach((raw, label) -> labels.put(raw, bytes(CsvText.field(label))));
        labelFields.add(labels);
      }
      raw = new long[n];
      physical = new double[n];
      lastRaw = new long[n];
      lastRawText = new byte[n][PhysicalValueText.SHORT_TEXT_ROOM];
      lastRawLength = new int[n];
      lastValueText = new byte[n][PhysicalValueText.SHORT_TEXT_ROOM];
      lastValueLength = new int[n];
      textsKnown = new boolean[n];
      lastLabelField = new byte[n][];
    }

    void decode(byte[] data) { message.decodeInto(data, 0, data.length, raw, physical); }

    /**
     * decodeInto marks an absent signal with NaN and raw 0; a float signal that decodes to NaN has
     * NaN's bits as its raw value, never 0.
     */
    boolean isPresent(int i) { return !(Double.isNaN(physical[i]) && raw[i] == 0); }

    /**
     * Whether signal i is absent because the frame ends before it, rather than because its
     * multiplexer selects another. A signal whose multiplexer is itself absent is not counted: the
     * multiplexer is (or the multiplexer's own multiplexer deselected it).
     */
    boolean liesPastEnd(int i, int dataLength) {
      CanSignal signal = signals[i];
      if (signal.requiredLength() <= dataLength) return false;
      for (CanSignal multiplexer = signal.multiplexer(); multiplexer != null;
           signal = multiplexer, multiplexer = multiplexer.multiplexer()) {
        int at = multiplexer.index();
        if (!isPresent(at) || !signal.isSelectedBy(raw[at])) return false;
      }
      return true;
    }

    /** Puts {@code text} into buffers[i], growing it if the text is longer; its length. */
    private static int copyInto(byte[] text, byte[][] buffers, int i) {
      if (buffers[i].length < text.length) buffers[i] = new byte[text.length];
      System.arraycopy(text, 0, buffers[i], 0, text.length);
      return text.length;
    }

    /** Makes the raw, value and label texts of signal i those of its raw value just decoded. */
    void updateTexts(int i) {
      long value = raw[i];
      if (textsKnown[i] && lastRaw[i] == value) return;
      textsKnown[i] = true;
      lastRaw[i] = value;
      CanSignal signal = signals[i];
      boolean integer = signal.valueType() == SignalValueType.INTEGER;
      if (integer && (signal.isSigned() || value >= 0)) {
        lastRawLength[i] = digitsInto(value, lastRawText[i]);
      } else {
        lastRawLength[i] = copyInto(bytes(signal.rawText(value)), lastRawText, i);
      }
      // An integer that is its own physical value (factor 1, offset 0, within a double's exact
      // range) is written as its digits, which is what PhysicalValueText gives it.
      boolean ownValue =
          integer && Math.abs(value) <= EXACT_DOUBLE_INTEGER && physical[i] == (double) value;
      if (ownValue) {
        System.arraycopy(lastRawText[i], 0, lastValueText[i], 0, lastRawLength[i]);
        lastValueLength[i] = lastRawLength[i];
      } else {
        int length = PhysicalValueText.asciiInto(physical[i], lastValueText[i]);
        lastValueLength[i] = length >= 0
            ? length
            : copyInto(bytes(PhysicalValueText.of(physical[i])), lastValueText, i);
      }
      Map<Long, byte[]> labels = labelFields.get(i);
      byte[] label = labels.isEmpty() ? null : labels.get(value);
      lastLabelField[i] = label == null ? EMPTY : label;
    }
  }
}
