package com.tessivar.bms.can.tool.signals;

import java.math.BigDecimal;
import java.math.MathContext;

/**
 * A physical value as plain decimal text: the shortest digits that read back as the same double,
 * never an exponent ({@code 0.0001}, not {@code 1.0E-4}), so spreadsheets and scripts read it
 * as written.
 */
public final class PhysicalValueText {
  /** A double's digits are unique up to 15 significant ones; 17 always suffice. */
  private static final int ALWAYS_UNIQUE_DIGITS = 15;
  private static final int ALWAYS_ENOUGH_DIGITS = 17;

  private PhysicalValueText() {}

  public static String of(double value) {
    if (Double.isNaN(value)) return "NaN";
    if (Double.isInfinite(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Raw 0 times a negative factor is -0.0; "0" reads back as a value equal to it.
    if (value == 0) return "0";
    String fromJdk = Double.toString(value);
    if (isShortPlain(fromJdk)) {
      // What the BigDecimal path below gives, without its cost (decode writes a value per signal).
      return fromJdk.endsWith(".0") ? fromJdk.substring(0, fromJdk.length() - 2) : fromJdk;
    }
    return shortest(value).stripTrailingZeros().toPlainString();
  }

  /**
   * True when Double.toString wrote {@code text} without an exponent and with at most 15 digits
   * after any leading zeros: then no shorter text names the same double, and its only superfluous
   * zero is a trailing ".0".
   */
  private static boolean isShortPlain(String text) {
    int digits = 0;
    boolean leading = true;
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      if (c == 'E') return false;
      if (c < '0' || c > '9') continue;
      if (leading && c == '0') continue;
      leading = false;
      digits++;
    }
    return digits <= ALWAYS_UNIQUE_DIGITS;
  }

  /**
   * Double.toString reads back exactly, but before Java 19 it sometimes gives more digits than
   * needed. Up to 15 significant digits no shorter text can name the same double; beyond that the
   * shortest precision that reads back is searched.
   */
  private static BigDecimal shortest(double value) {
    BigDecimal fromJdk = new BigDecimal(Double.toString(value));
    if (fromJdk.stripTrailingZeros().precision() <= ALWAYS_UNIQUE_DIGITS) return fromJdk;
    BigDecimal exact = new BigDecimal(value);
    for (int digits = ALWAYS_UNIQUE_DIGITS + 1; digits < ALWAYS_ENOUGH_DIGITS; digits++) {
      BigDecimal rounded = exact.round(new MathContext(digits));
      if (rounded.doubleValue() == value) return rounded;
    }
    return exact.round(new MathContext(ALWAYS_ENOUGH_DIGITS));
  }
}
