package com.tessivar.bms.can.tool.signals;

import java.math.BigDecimal;
import java.math.MathContext;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * A physical value as plain decimal text: the shortest digits that read back as the same double,
 * never an exponent ({@code 0.0001}, not {@code 1.0E-4}), so spreadsheets and scripts read it
 * as written.
 */
public final class PhysicalValueText {
  /** A double's digits are unique up to 15 significant ones; 17 always suffice. */
  private static final int ALWAYS_UNIQUE_DIGITS = 15;
  private static final int ALWAYS_ENOUGH_DIGITS = 17;
  private static final double SHORT_DECIMAL_LIMIT = 1e15;
  private static final double[] POWERS_OF_TEN = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

  private PhysicalValueText() {}

  /** Room that {@link #asciiInto} needs for any short decimal. */
  public static final int SHORT_TEXT_ROOM = 24;

  /** {@link #of} as ASCII bytes. */
  public static byte[] asciiOf(double value) {
    byte[] text = new byte[SHORT_TEXT_ROOM];
    int length = asciiInto(value, text);
    if (length < 0) return of(value).getBytes(StandardCharsets.US_ASCII);
    return Arrays.copyOf(text, length);
  }

  /**
   * {@link #of} as ASCII bytes at the start of {@code into} (at least {@link #SHORT_TEXT_ROOM}
   * long), for writers of bytes that keep no String; its length, or -1 when the value is no short
   * decimal and {@link #of} must write it.
   */
  public static int asciiInto(double value, byte[] into) {
    if (value == 0) {
      into[0] = '0';
      return 1;
    }
    if (Double.isNaN(value) || Double.isInfinite(value)) return -1;
    for (int decimals = 0; decimals < POWERS_OF_TEN.length; decimals++) {
      double power = POWERS_OF_TEN[decimals];
      double units = Math.rint(value * power);
      if (Math.abs(units) >= SHORT_DECIMAL_LIMIT) return -1;
      if (units / power == value) return plainAscii((long) units, decimals, into);
    }
    return -1;
  }

  /** units / 10^decimals in plain ASCII digits, as {@link #plain} writes it; its length. */
  private static int plainAscii(long units, int decimals, byte[] into) {
    // Written from the end of the room, then moved to its start.
    int at = SHORT_TEXT_ROOM;
    long rest = Math.abs(units);
    int written = 0;
    do {
      into[--at] = (byte) ('0' + rest % 10);
      rest /= 10;
      if (++written == decimals) into[--at] = '.';
    } while (rest != 0 || written < decimals);
    if (written == decimals) into[--at] = '0';
    if (units < 0) into[--at] = '-';
    int length = SHORT_TEXT_ROOM - at;
    System.arraycopy(into, at, into, 0, length);
    return length;
  }

  public static String of(double value) {
    if (Double.isNaN(value)) return "NaN";
    if (Double.isInfinite(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Raw 0 times a negative factor is -0.0; "0" reads back as a value equal to it.
    if (value == 0) return "0";
    String shortDecimal = shortDecimal(value);
    if (shortDecimal != null) return shortDecimal;
    return slow(value);
  }

  /** Without the shortcut of {@link #shortDecimal}: what it must agree with. */
  static String slow(double value) {
    String fromJdk = Double.toString(value);
    if (isShortPlain(fromJdk)) {
      // What the BigDecimal path below gives, without its cost (decode writes a value per signal).
      return fromJdk.endsWith(".0") ? fromJdk.substring(0, fromJdk.length() - 2) : fromJdk;
    }
    return shortest(value).stripTrailingZeros().toPlainString();
  }

  /**
   * Most physical values are short decimals, m / 10^s with a few decimals s: the first s whose m
   * reads back as the value gives the fewest digits. Below 10^15 no two such decimals share a
   * double, so that text is the shortest, and it has no trailing zero (m / 10 would have read back
   * one decimal earlier). Null when the value is no such decimal.
   */
  private static String shortDecimal(double value) {
    for (int decimals = 0; decimals < POWERS_OF_TEN.length; decimals++) {
      double power = POWERS_OF_TEN[decimals];
      double units = Math.rint(value * power);
      if (Math.abs(units) >= SHORT_DECIMAL_LIMIT) return null;
      // Both exact doubles, so the quotient is the double nearest to the decimal units / 10^s.
      if (units / power == value) return plain((long) units, decimals);
    }
    return null;
  }

  private static String plain(long units, int decimals) {
    String digits = Long.toString(Math.abs(units));
    StringBuilder text = new StringBuilder(digits.length() + decimals + 3);
    if (units < 0) text.append('-');
    int integerDigits = digits.length() - decimals;
    if (integerDigits <= 0) {
      text.append("0.");
      for (int i = integerDigits; i < 0; i++) text.append('0');
      text.append(digits);
    } else {
      text.append(digits, 0, integerDigits);
      if (decimals > 0) text.append('.').append(digits, integerDigits, digits.length());
    }
    return text.toString();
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
