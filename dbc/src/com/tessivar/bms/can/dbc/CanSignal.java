package com.tessivar.bms.can.dbc;

import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * One signal of a message: where its bits lie, how they scale to a physical value, and when it is
 * present (multiplexing). The parser fills it in; once the database is returned it does not change.
 */
public final class CanSignal {
  private static final double TWO_TO_63 = 9.223372036854775808E18;
  private static final double TWO_TO_64 = 1.8446744073709551616E19;

  final String name;
  final int startBit;
  final int length;
  final ByteOrder byteOrder;
  final boolean signed;
  final double factor;
  final double offset;
  /** The factor and offset as written, for exact physical values. */
  final DecimalScaling scaling;
  final double minimum;
  final double maximum;
  final String unit;
  final List<String> receivers;
  final boolean multiplexerSwitch;
  /** The multiplexer value of {@code mN} and {@code mNM}; -1 when the signal has none. */
  final long multiplexerValue;
  /** Line of the SG_ statement, for faults found after the whole file is read. */
  final int line;
  /** Byte after the last one the signal touches: the frame must be at least this long. */
  final int endByte;
  /**
   * The signal read as one word: its bytes from {@link #windowStart}, {@link #windowBytes} of them
   * (0 when they are more than 8), in its byte order; the value is the word shifted right by
   * {@link #windowShift} and masked to its length.
   */
  private final int windowStart;
  private final int windowBytes;
  private final int windowShift;
  private final long valueMask;

  SignalValueType valueType = SignalValueType.INTEGER;
  final TreeMap<Long, String> valueLabels = new TreeMap<>();
  String comment = "";
  Long startValueRaw;
  /** Index in its message's signal list. */
  int index;
  /** The signal whose value selects this one, or null when always present. */
  CanSignal multiplexer;
  /** Inclusive ranges of the multiplexer's raw value, as low/high pairs. */
  long[] multiplexerRanges = new long[0];

  CanSignal(String name, int startBit, int length, ByteOrder byteOrder, boolean signed,
      double factor, double offset, DecimalScaling scaling, double minimum, double maximum,
      String unit, List<String> receivers, boolean multiplexerSwitch, long multiplexerValue,
      int line) {
    this.name = name;
    this.startBit = startBit;
    this.length = length;
    this.byteOrder = byteOrder;
    this.signed = signed;
    this.factor = factor;
    this.offset = offset;
    this.scaling = scaling;
    this.minimum = minimum;
    this.maximum = maximum;
    this.unit = unit;
    this.receivers = Collections.unmodifiableList(receivers);
    this.multiplexerSwitch = multiplexerSwitch;
    this.multiplexerValue = multiplexerValue;
    this.line = line;
    this.endByte = computeEndByte(startBit, length, byteOrder);
    this.windowStart = startBit >>> 3;
    int bytes = endByte - windowStart;
    this.windowBytes = endByte > 0 && bytes <= 8 ? bytes : 0;
    // Intel: the word is little endian and the signal starts at its start bit's place in the first
    // byte. Motorola: big endian, the start bit is the most significant, so the signal's lowest bit
    // lies length - 1 places below it.
    this.windowShift = byteOrder == ByteOrder.INTEL
        ? startBit & 7
        : (bytes - 1) * 8 + (startBit & 7) - (length - 1);
    this.valueMask = length >= 64 ? -1L : (1L << length) - 1;
  }

  /**
   * The number of bytes a frame needs to hold a signal, or -1 when a Motorola start bit leaves the
   * signal running off the front of the frame (it cannot: bytes are consumed forwards).
   */
  static int computeEndByte(int startBit, int length, ByteOrder byteOrder) {
    if (byteOrder == ByteOrder.INTEL) {
      return (startBit + length - 1) / 8 + 1;
    }
    int bitsInFirstByte = startBit % 8 + 1;
    int firstByte = startBit / 8;
    if (length <= bitsInFirstByte) {
      return firstByte + 1;
    }
    return firstByte + 1 + (length - bitsInFirstByte + 7) / 8;
  }

  public String name() {
    return name;
  }

  /** The signal's place in its message's {@link CanMessage#signals()}: its slot in decodeInto's arrays. */
  public int index() {
    return index;
  }

  /** The start bit as the DBC gives it: LSB for Intel, MSB (sawtooth numbering) for Motorola. */
  public int startBit() {
    return startBit;
  }

  public int length() {
    return length;
  }

  public ByteOrder byteOrder() {
    return byteOrder;
  }

  public boolean isSigned() {
    return signed;
  }

  public SignalValueType valueType() {
    return valueType;
  }

  public double factor() {
    return factor;
  }

  public double offset() {
    return offset;
  }

  /** True when {@code [min|max]} gives a range; {@code [0|0]} gives none. */
  public boolean hasRange() {
    return !(minimum == 0 && maximum == 0);
  }

  public double minimum() {
    return minimum;
  }

  public double maximum() {
    return maximum;
  }

  public String unit() {
    return unit;
  }

  public List<String> receivers() {
    return receivers;
  }

  public String comment() {
    return comment;
  }

  /** The value-table labels by raw value, in raw order. */
  public Map<Long, String> valueLabels() {
    return Collections.unmodifiableMap(valueLabels);
  }

  /** The label of a raw value, or null when it has none. */
  public String label(long raw) {
    return valueLabels.isEmpty() ? null : valueLabels.get(raw);
  }

  /** True for {@code M} and {@code mNM}: this signal's value selects other signals. */
  public boolean isMultiplexerSwitch() {
    return multiplexerSwitch;
  }

  /** The signal that selects this one, or null when the signal is always present. */
  public CanSignal multiplexer() {
    return multiplexer;
  }

  /** True when the multiplexer's raw value selects this signal (always true without one). */
  public boolean isSelectedBy(long multiplexerRaw) {
    for (int i = 0; i < multiplexerRanges.length; i += 2) {
      if (multiplexerRaw >= multiplexerRanges[i] && multiplexerRaw <= multiplexerRanges[i + 1]) {
        return true;
      }
    }
    return multiplexer == null;
  }

  /** The selecting raw values as inclusive low/high pairs; empty without a multiplexer. */
  public long[] multiplexerRanges() {
    return multiplexerRanges.clone();
  }

  /** {@code GenSigStartValue}, a raw value, or null when the database gives none. */
  public Long startValueRaw() {
    return startValueRaw;
  }

  /** The bytes a frame needs so that this signal lies inside it. */
  public int requiredLength() {
    return endByte;
  }

  /** True when the raw value is an unsigned integer (so a negative long means a value above 2^63). */
  public boolean isUnsignedInteger() {
    return valueType == SignalValueType.INTEGER && !signed;
  }

  /**
   * The raw value from a frame's data: sign-extended for a signed integer, the IEEE bits
   * (zero-extended) for float and double. The caller makes sure the frame is long enough.
   */
  public long extractRaw(byte[] data, int dataOffset) {
    long bits;
    if (windowBytes > 0) {
      bits = readWindow(data, dataOffset + windowStart);
    } else if (byteOrder == ByteOrder.INTEL) {
      bits = 0;
      int position = startBit;
      int done = 0;
      while (done < length) {
        int bitInByte = position & 7;
        int take = Math.min(8 - bitInByte, length - done);
        long chunk = ((data[dataOffset + (position >>> 3)] & 0xFF) >>> bitInByte) & ((1 << take) - 1);
        bits |= chunk << done;
        done += take;
        position += take;
      }
    } else {
      bits = 0;
      int byteIndex = startBit >>> 3;
      int highBit = startBit & 7;
      int remaining = length;
      while (remaining > 0) {
        int take = Math.min(highBit + 1, remaining);
        int chunk = ((data[dataOffset + byteIndex] & 0xFF) >>> (highBit + 1 - take)) & ((1 << take) - 1);
        bits = (bits << take) | chunk;
        remaining -= take;
        byteIndex++;
        highBit = 7;
      }
    }
    if (signed && valueType == SignalValueType.INTEGER && length < 64) {
      bits = (bits << (64 - length)) >> (64 - length);
    }
    return bits;
  }

  /** The signal's bits from its window of at most 8 bytes starting at {@code at}. */
  private long readWindow(byte[] data, int at) {
    long word = 0;
    if (byteOrder == ByteOrder.INTEL) {
      for (int i = windowBytes - 1; i >= 0; i--) {
        word = (word << 8) | (data[at + i] & 0xFF);
      }
    } else {
      for (int i = 0; i < windowBytes; i++) {
        word = (word << 8) | (data[at + i] & 0xFF);
      }
    }
    return (word >>> windowShift) & valueMask;
  }

  /** Puts a raw value's low {@code length} bits into a frame's data, leaving the other bits. */
  public void insertRaw(byte[] data, int dataOffset, long raw) {
    if (byteOrder == ByteOrder.INTEL) {
      int position = startBit;
      int done = 0;
      while (done < length) {
        int bitInByte = position & 7;
        int take = Math.min(8 - bitInByte, length - done);
        int mask = ((1 << take) - 1) << bitInByte;
        int chunk = (int) ((raw >>> done) & ((1 << take) - 1)) << bitInByte;
        int at = dataOffset + (position >>> 3);
        data[at] = (byte) ((data[at] & ~mask) | chunk);
        done += take;
        position += take;
      }
    } else {
      int byteIndex = startBit >>> 3;
      int highBit = startBit & 7;
      int remaining = length;
      while (remaining > 0) {
        int take = Math.min(highBit + 1, remaining);
        int shift = highBit + 1 - take;
        int mask = ((1 << take) - 1) << shift;
        int chunk = (int) ((raw >>> (remaining - take)) & ((1 << take) - 1)) << shift;
        int at = dataOffset + byteIndex;
        data[at] = (byte) ((data[at] & ~mask) | chunk);
        remaining -= take;
        byteIndex++;
        highBit = 7;
      }
    }
  }

  /**
   * The physical value of a raw value: raw * factor + offset, the IEEE number for float/double.
   * For integers it is the double nearest to the exact decimal result wherever that can be had
   * cheaply (see DecimalScaling), so 3312 * 0.001 is 3.312.
   */
  public double toPhysical(long raw) {
    double number;
    switch (valueType) {
      case FLOAT:
        number = Float.intBitsToFloat((int) raw);
        break;
      case DOUBLE:
        number = Double.longBitsToDouble(raw);
        break;
      default:
        if (signed || raw >= 0) {
          double exact = scaling.exactOrNaN(raw);
          if (exact == exact) return exact;
        }
        number = signed ? (double) raw : unsignedToDouble(raw);
        break;
    }
    return number * factor + offset;
  }

  /** The raw value as text: exact for integers (unsigned 64-bit included), the number for IEEE. */
  public String rawText(long raw) {
    switch (valueType) {
      case FLOAT:
        return Float.toString(Float.intBitsToFloat((int) raw));
      case DOUBLE:
        return Double.toString(Double.longBitsToDouble(raw));
      default:
        return signed ? Long.toString(raw) : Long.toUnsignedString(raw);
    }
  }

  /**
   * The raw value for a physical value, rounded to the nearest integer (ties away from zero).
   * Refused when outside {@code [min|max]} or when the signal's bits cannot hold it.
   */
  public long toRaw(double physical) throws SignalEncodingException {
    if (Double.isNaN(physical) || Double.isInfinite(physical)) {
      throw new SignalEncodingException("signal " + name + ": " + physical + " is not a number");
    }
    if (hasRange() && (physical < minimum || physical > maximum)) {
      throw new SignalEncodingException("signal " + name + ": " + physical + " is outside its range ["
          + minimum + "|" + maximum + "]");
    }
    double scaled = (physical - offset) / factor;
    if (valueType == SignalValueType.FLOAT) {
      float single = (float) scaled;
      if (Float.isInfinite(single)) {
        throw new SignalEncodingException("signal " + name + ": " + physical
            + " does not fit a 32-bit float");
      }
      return Float.floatToRawIntBits(single) & 0xFFFFFFFFL;
    }
    if (valueType == SignalValueType.DOUBLE) {
      if (Double.isInfinite(scaled) || Double.isNaN(scaled)) {
        throw new SignalEncodingException("signal " + name + ": " + physical + " cannot be scaled by "
            + factor);
      }
      return Double.doubleToRawLongBits(scaled);
    }
    if (Double.isInfinite(scaled) || Double.isNaN(scaled)) {
      throw new SignalEncodingException("signal " + name + ": " + physical + " cannot be scaled by "
          + factor);
    }
    double rounded = scaled < 0 ? -Math.floor(-scaled + 0.5) : Math.floor(scaled + 0.5);
    double lowest = signed ? -Math.scalb(1.0, length - 1) : 0;
    double limit = signed ? Math.scalb(1.0, length - 1) : Math.scalb(1.0, length);
    if (rounded < lowest || rounded >= limit) {
      throw new SignalEncodingException("signal " + name + ": raw value " + rawRangeText(rounded)
          + " for " + physical + " does not fit " + length + (signed ? " signed" : " unsigned")
          + " bits");
    }
    if (!signed && rounded >= TWO_TO_63) {
      return ((long) (rounded - TWO_TO_63)) ^ Long.MIN_VALUE;
    }
    return (long) rounded;
  }

  /** Checks that a raw value given as is (a start value, say) fits the signal's bits. */
  public void checkRawFits(long raw) throws SignalEncodingException {
    if (length == 64 || valueType != SignalValueType.INTEGER) {
      return;
    }
    boolean fits = signed ? raw >= -(1L << (length - 1)) && raw < (1L << (length - 1))
        : (raw >>> length) == 0;
    if (!fits) {
      throw new SignalEncodingException("signal " + name + ": raw value "
          + (signed ? Long.toString(raw) : Long.toUnsignedString(raw)) + " does not fit " + length
          + (signed ? " signed" : " unsigned") + " bits");
    }
  }

  private static String rawRangeText(double rounded) {
    if (Math.abs(rounded) < TWO_TO_64 * 4) {
      return new java.math.BigDecimal(rounded).toPlainString();
    }
    return Double.toString(rounded);
  }

  static double unsignedToDouble(long raw) {
    if (raw >= 0) {
      return raw;
    }
    // Halve with the lost bit kept sticky so that the doubling rounds as a direct conversion would.
    return ((double) ((raw >>> 1) | (raw & 1))) * 2.0;
  }

  @Override
  public String toString() {
    return name;
  }
}
