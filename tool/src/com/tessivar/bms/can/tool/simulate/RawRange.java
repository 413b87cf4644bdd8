package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.dbc.CanSignal;

/**
 * An inclusive range of a signal's raw values, ordered as its bits read: an unsigned signal's raw
 * values above 2^63 are negative longs, so they are compared unsigned.
 */
record RawRange(long lowest, long highest, boolean unsigned) {
  /** Every raw value the signal's bits hold. */
  static RawRange ofBits(CanSignal signal) {
    int bits = signal.length();
    if (!signal.isSigned()) return new RawRange(0, bits == 64 ? -1L : (1L << bits) - 1, true);
    long highest = bits == 64 ? Long.MAX_VALUE : (1L << (bits - 1)) - 1;
    return new RawRange(-highest - 1, highest, false);
  }

  int compare(long a, long b) {
    return unsigned ? Long.compareUnsigned(a, b) : Long.compare(a, b);
  }

  boolean contains(long raw) {
    return compare(raw, lowest) >= 0 && compare(raw, highest) <= 0;
  }

  /** The number of values, or -1 when it is 2^64 (every long). */
  long sizeOrMinusOne() {
    long span = highest - lowest;
    return span == -1L ? -1 : span + 1;
  }

  double toDouble(long raw) {
    return unsigned && raw < 0 ? Math.scalb((double) (raw >>> 1), 1) : raw;
  }
}
