package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.dbc.SignalEncodingException;
import com.tessivar.bms.can.dbc.SignalValueType;
import com.tessivar.bms.can.tool.UsageException;
import java.util.Locale;

/**
 * A signal that counts up by one raw step in every frame that carries it, and after the highest
 * value starts again at the lowest: the range is the signal's {@code [min|max]} in raw values, as
 * far as its bits reach, or all its bits hold when no range is given. It starts at the value the
 * first frame would carry (its {@code --set} value, start value or 0), or at the lowest when that
 * lies outside.
 */
final class SignalCounter {
  private final CanSignal signal;
  private final RawRange range;
  private boolean started;
  private long current;

  private SignalCounter(CanSignal signal, RawRange range) {
    this.signal = signal;
    this.range = range;
  }

  /** A counter on {@code signal}; {@code name} is how the command line named it. */
  static SignalCounter of(CanSignal signal, String name) throws UsageException {
    String option = "--counter " + name;
    if (signal.valueType() != SignalValueType.INTEGER) {
      String type = signal.valueType().toString().toLowerCase(Locale.ROOT);
      throw new UsageException(option + ": a " + type + " signal does not count; give an integer"
          + " signal");
    }
    if (signal.isMultiplexerSwitch()) {
      throw new UsageException(option + ": it is a multiplexer switch, whose values are sent in"
          + " turn already");
    }
    RawRange bits = RawRange.ofBits(signal);
    if (!signal.hasRange()) return new SignalCounter(signal, bits);
    long first = rawOfBound(signal, signal.minimum(), bits, option);
    long second = rawOfBound(signal, signal.maximum(), bits, option);
    long lowest = bits.compare(first, second) <= 0 ? first : second;
    long highest = lowest == first ? second : first;
    // A bound between two raw steps rounds to the nearer, which may lie just outside the range.
    if (!inRange(signal, lowest) && lowest != highest) lowest++;
    if (!inRange(signal, highest) && lowest != highest) highest--;
    if (!inRange(signal, lowest) || !inRange(signal, highest)) {
      throw new UsageException(option + ": no raw value of its " + signal.length() + " bits lies"
          + " in its range [" + signal.minimum() + "|" + signal.maximum() + "]");
    }
    return new SignalCounter(signal, new RawRange(lowest, highest, bits.unsigned()));
  }

  CanSignal signal() { return signal; }

  /** Puts the counter's next value into a frame that carries the signal. */
  void writeNext(byte[] data) { signal.insertRaw(data, 0, next(signal.extractRaw(data, 0))); }

  /** The value for the next frame; {@code start} is what the first frame would carry. */
  long next(long start) {
    if (!started) {
      started = true;
      current = range.contains(start) ? start : range.lowest();
    } else {
      current = current == range.highest() ? range.lowest() : current + 1;
    }
    return current;
  }

  /** The raw value of a range bound, or the bits' end where the bound lies beyond them. */
  private static long rawOfBound(CanSignal signal, double bound, RawRange bits, String option)
      throws UsageException {
    double scaled = (bound - signal.offset()) / signal.factor();
    if (scaled < bits.toDouble(bits.lowest())) return bits.lowest();
    if (scaled > bits.toDouble(bits.highest())) return bits.highest();
    try {
      return signal.toRaw(bound);
    } catch (SignalEncodingException e) {
      throw new UsageException(option + ": " + e.getMessage());
    }
  }

  private static boolean inRange(CanSignal signal, long raw) {
    double physical = signal.toPhysical(raw);
    return physical >= signal.minimum() && physical <= signal.maximum();
  }
}
