package com.tessivar.bms.can.dbc;

/** One decoded signal of a frame: its raw bits, physical value and value-table label. */
public final class SignalValue {
  private final CanSignal signal;
  private final long raw;
  private final double value;

  SignalValue(CanSignal signal, long raw, double value) {
    this.signal = signal;
    this.raw = raw;
    this.value = value;
  }

  public CanSignal signal() {
    return signal;
  }

  /**
   * The raw value: sign-extended for a signed integer; for an unsigned 64-bit one a value above
   * 2^63 is negative here (see {@link #rawText()}); the IEEE bits for float and double.
   */
  public long raw() {
    return raw;
  }

  /** The raw value as exact text: unsigned integers unsigned, IEEE signals their number. */
  public String rawText() {
    return signal.rawText(raw);
  }

  /** The physical value, raw * factor + offset. */
  public double value() {
    return value;
  }

  /** The value-table label of the raw value, or null. */
  public String label() {
    return signal.label(raw);
  }

  @Override
  public String toString() {
    String label = label();
    return signal.name() + "=" + value + (signal.unit().isEmpty() ? "" : " " + signal.unit())
        + (label == null ? "" : " (" + label + ")");
  }
}
