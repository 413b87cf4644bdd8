package com.tessivar.bms.can.dbc;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Map;

/** One message of a database: its identifier, length, senders and signals; decodes and encodes. */
public final class CanMessage {
  /** Identifier bits of a J1939 parameter group number: data page, PDU format and the byte below. */
  private static final int PGN_BITS = 0x3FFFF;

  final int id;
  final boolean extended;
  final String name;
  final int length;
  final String transmitter;
  final int line;
  final List<CanSignal> signals = new ArrayList<>();
  final List<String> extraTransmitters = new ArrayList<>();
  String comment = "";
  int cycleTimeMillis = -1;
  boolean j1939;
  /** Signals in an order where every multiplexer comes before the signals it selects. */
  CanSignal[] decodeOrder = new CanSignal[0];

  CanMessage(int id, boolean extended, String name, int length, String transmitter, int line) {
    this.id = id;
    this.extended = extended;
    this.name = name;
    this.length = length;
    this.transmitter = transmitter;
    this.line = line;
  }

  /** The identifier without the DBC's extended-frame flag (bit 31). */
  public int id() {
    return id;
  }

  public boolean isExtended() {
    return extended;
  }

  public String name() {
    return name;
  }

  /** The length in bytes (DLC) the database gives. */
  public int length() {
    return length;
  }

  /** The node of the {@code BO_} line ({@code Vector__XXX} when none). */
  public String transmitter() {
    return transmitter;
  }

  /** Further senders from {@code BO_TX_BU_}. */
  public List<String> extraTransmitters() {
    return Collections.unmodifiableList(extraTransmitters);
  }

  /** True when the node sends this message ({@code BO_} or {@code BO_TX_BU_}). */
  public boolean isSentBy(String node) {
    return transmitter.equals(node) || extraTransmitters.contains(node);
  }

  public String comment() {
    return comment;
  }

  /** {@code GenMsgCycleTime} in milliseconds, or -1 when the database gives none (or 0). */
  public int cycleTimeMillis() {
    return cycleTimeMillis;
  }

  /** True for a {@code VFrameFormat} J1939PG message: it matches frames by PGN. */
  public boolean isJ1939() {
    return j1939;
  }

  /** The J1939 parameter group number of the identifier (destination byte cleared below PF 240). */
  public int pgn() {
    return pgnOf(id);
  }

  static int pgnOf(int identifier) {
    int pgn = (identifier >>> 8) & PGN_BITS;
    if (((pgn >>> 8) & 0xFF) < 240) {
      pgn &= ~0xFF;
    }
    return pgn;
  }

  /** The signals in file order; {@link CanSignal#index} is a signal's place here. */
  public List<CanSignal> signals() {
    return Collections.unmodifiableList(signals);
  }

  /** The signal of that name, or null. */
  public CanSignal signal(String signalName) {
    for (CanSignal signal : signals) {
      if (signal.name.equals(signalName)) {
        return signal;
      }
    }
    return null;
  }

  /**
   * Decodes into the caller's arrays, indexed like {@link #signals()}, without allocating. A signal
   * that is absent (its multiplexer selects another, or it lies past {@code dataLength}) gets NaN
   * in {@code physical} and 0 in {@code raw}. Either array may be null; a given one holds at least
   * {@code signals().size()} values, and {@code data} holds {@code dataOffset + dataLength} bytes.
   *
   * @return the number of signals decoded
   */
  public int decodeInto(byte[] data, int dataOffset, int dataLength, long[] raw, double[] physical) {
    int decoded = 0;
    for (CanSignal signal : decodeOrder) {
      boolean present = signal.endByte <= dataLength && isPresent(signal, data, dataOffset, dataLength);
      int index = signal.index;
      if (present) {
        long value = signal.extractRaw(data, dataOffset);
        if (raw != null) {
          raw[index] = value;
        }
        if (physical != null) {
          physical[index] = signal.toPhysical(value);
        }
        decoded++;
      } else {
        if (raw != null) {
          raw[index] = 0;
        }
        if (physical != null) {
          physical[index] = Double.NaN;
        }
      }
    }
    return decoded;
  }

  /** Decodes a 12-byte receive record's data at the length the database gives (at most 8). */
  public int decodeRecordInto(byte[] record, long[] raw, double[] physical) {
    return decodeInto(record, CanDatabase.RECORD_DATA_OFFSET, Math.min(length, 8), raw, physical);
  }

  /** Decodes the signals present in a frame, in file order. */
  public List<SignalValue> decode(byte[] data, int dataOffset, int dataLength) {
    List<SignalValue> values = new ArrayList<>(signals.size());
    for (CanSignal signal : signals) {
      if (signal.endByte <= dataLength && isPresent(signal, data, dataOffset, dataLength)) {
        long raw = signal.extractRaw(data, dataOffset);
        values.add(new SignalValue(signal, raw, signal.toPhysical(raw)));
      }
    }
    return values;
  }

  /** Decodes a frame's whole data array. */
  public List<SignalValue> decode(byte[] data) {
    return decode(data, 0, data.length);
  }

  /** Decodes a 12-byte receive record at the length the database gives (at most 8). */
  public List<SignalValue> decodeRecord(byte[] record) {
    return decode(record, CanDatabase.RECORD_DATA_OFFSET, Math.min(length, 8));
  }

  private static boolean isPresent(CanSignal signal, byte[] data, int dataOffset, int dataLength) {
    CanSignal multiplexer = signal.multiplexer;
    while (multiplexer != null) {
      if (multiplexer.endByte > dataLength) {
        return false;
      }
      if (!signal.isSelectedBy(multiplexer.extractRaw(data, dataOffset))) {
        return false;
      }
      signal = multiplexer;
      multiplexer = signal.multiplexer;
    }
    return true;
  }

  /**
   * Encodes a frame of the database's length. Values are numbers (physical values) or strings (a
   * value-table label, or a number as text). A signal not given takes its {@code GenSigStartValue},
   * or raw 0. A given signal that the multiplexer values do not select is refused.
   */
  public byte[] encode(Map<String, ?> values) throws SignalEncodingException {
    for (String given : values.keySet()) {
      if (signal(given) == null) {
        throw new SignalEncodingException("message " + name + " has no signal " + given);
      }
    }
    byte[] data = new byte[length];
    long[] raws = new long[signals.size()];
    for (CanSignal signal : decodeOrder) {
      Object value = values.get(signal.name);
      long raw;
      if (value != null) {
        raw = rawFor(signal, value);
      } else if (signal.startValueRaw != null) {
        raw = signal.startValueRaw;
        signal.checkRawFits(raw);
      } else {
        raw = 0;
      }
      raws[signal.index] = raw;
      boolean selected = isSelected(signal, raws);
      if (!selected) {
        if (value != null) {
          throw new SignalEncodingException("signal " + signal.name + " is not sent when "
              + signal.multiplexer.name + " is " + signal.multiplexer.rawText(raws[signal.multiplexer.index]));
        }
        continue;
      }
      signal.insertRaw(data, 0, raw);
    }
    return data;
  }

  private static boolean isSelected(CanSignal signal, long[] raws) {
    while (signal.multiplexer != null) {
      if (!signal.isSelectedBy(raws[signal.multiplexer.index])) {
        return false;
      }
      signal = signal.multiplexer;
    }
    return true;
  }

  private static long rawFor(CanSignal signal, Object value) throws SignalEncodingException {
    if (value instanceof Number) {
      return signal.toRaw(((Number) value).doubleValue());
    }
    if (value instanceof String) {
      String text = ((String) value).trim();
      for (Map.Entry<Long, String> label : signal.valueLabels.entrySet()) {
        if (label.getValue().equals(text)) {
          long raw = label.getKey();
          signal.checkRawFits(raw);
          return raw;
        }
      }
      double number;
      try {
        number = Double.parseDouble(text);
      } catch (NumberFormatException e) {
        throw new SignalEncodingException("signal " + signal.name + ": '" + text
            + "' is neither a number nor one of its labels " + signal.valueLabels.values());
      }
      return signal.toRaw(number);
    }
    throw new SignalEncodingException("signal " + signal.name + ": a value must be a number or a"
        + " label, not " + (value == null ? "null" : value.getClass().getName()));
  }

  /**
   * Orders the signals so that each multiplexer comes before the signals it selects: by the length
   * of their chain of multiplexers (the parser has refused loops), iteratively, as a file may hold
   * any number of signals.
   */
  void sortForDecoding() {
    CanSignal[] order = signals.toArray(new CanSignal[0]);
    int[] depth = new int[order.length];
    for (CanSignal signal : order) {
      int steps = 0;
      for (CanSignal at = signal.multiplexer; at != null; at = at.multiplexer) {
        steps++;
      }
      depth[signal.index] = steps;
    }
    Arrays.sort(order, (a, b) -> Integer.compare(depth[a.index], depth[b.index]));
    decodeOrder = order;
  }

  @Override
  public String toString() {
    return name + " (" + (extended ? String.format("%08X", id) : String.format("%03X", id)) + ")";
  }
}
