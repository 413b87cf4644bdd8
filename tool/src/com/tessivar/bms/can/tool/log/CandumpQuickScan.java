package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.bus.CanFrame;
import java.time.Duration;

/**
 * The everyday candump log line, {@code (1700000000.000100) can0 123#0102}, read without regular
 * expressions: decode reads a million of them. Anything it is not sure of (dots in the data, other
 * blanks than space and tab, a remote or CAN FD frame, an identifier out of range) it leaves to the
 * full reading, which also gives the reasons; what it accepts, the full reading reads alike.
 */
final class CandumpQuickScan {
  /** What the line holds: the time as written and as a duration, the interface, the frame. */
  record Line(String timeText, Duration time, String interfaceName, CanFrame frame) {}

  private static final int MAX_SECONDS_DIGITS = 12;
  private static final int MAX_FRACTION_DIGITS = 9;
  private static final int MAX_STANDARD_ID = 0x7FF;
  private static final int MAX_EXTENDED_ID = 0x1FFFFFFF;
  private static final int MAX_DATA_LENGTH = 8;

  private CandumpQuickScan() {}

  /** The line's fields, or null for the full reading to take it. {@code text} is stripped. */
  static Line scan(String text) {
    int length = text.length();
    if (length == 0 || text.charAt(0) != '(') return null;
    int at = 1;
    long seconds = 0;
    int start = at;
    while (at < length && isDigit(text.charAt(at))) {
      seconds = seconds * 10 + (text.charAt(at++) - '0');
    }
    int secondsDigits = at - start;
    if (secondsDigits < 1 || secondsDigits > MAX_SECONDS_DIGITS) return null;
    if (at == length || text.charAt(at++) != '.') return null;
    long fraction = 0;
    start = at;
    while (at < length && isDigit(text.charAt(at))) {
      fraction = fraction * 10 + (text.charAt(at++) - '0');
    }
    int fractionDigits = at - start;
    if (fractionDigits < 1 || fractionDigits > MAX_FRACTION_DIGITS) return null;
    if (at == length || text.charAt(at) != ')') return null;
    String timeText = text.substring(1, at++);
    for (int i = fractionDigits; i < MAX_FRACTION_DIGITS; i++) fraction *= 10;

    int blanks = skipBlanks(text, at);
    if (blanks == at) return null;
    at = blanks;
    int interfaceEnd = word(text, at);
    if (interfaceEnd < 0 || interfaceEnd == at || interfaceEnd == length) return null;
    String interfaceName = text.substring(at, interfaceEnd);
    at = skipBlanks(text, interfaceEnd);
    if (at == interfaceEnd) return null;

    int idStart = at;
    int id = 0;
    while (at < length && hexValue(text.charAt(at)) >= 0) {
      id = (id << 4) | hexValue(text.charAt(at++));
      if (at - idStart > 8) return null;
    }
    int idDigits = at - idStart;
    if (idDigits != 3 && idDigits != 8) return null;
    boolean extended = idDigits == 8;
    if (Integer.compareUnsigned(id, extended ? MAX_EXTENDED_ID : MAX_STANDARD_ID) > 0) return null;
    if (at == length || text.charAt(at++) != '#') return null;
    int dataStart = at;
    while (at < length && hexValue(text.charAt(at)) >= 0) at++;
    int hexDigits = at - dataStart;
    if (hexDigits % 2 != 0 || hexDigits / 2 > MAX_DATA_LENGTH) return null;
    byte[] data = new byte[hexDigits / 2];
    for (int i = 0; i < data.length; i++) {
      data[i] = (byte) (hexValue(text.charAt(dataStart + 2 * i)) << 4
          | hexValue(text.charAt(dataStart + 2 * i + 1)));
    }
    if (at < length) {
      // Only a direction may follow: blanks, then R or T.
      int direction = skipBlanks(text, at);
      boolean oneLetter = direction > at && direction == length - 1;
      if (!oneLetter || "RTrt".indexOf(text.charAt(direction)) < 0) {
        return null;
      }
    }
    return new Line(timeText, Duration.ofSeconds(seconds, fraction), interfaceName,
        new CanFrame(id, extended, data));
  }

  private static boolean isDigit(char c) { return c >= '0' && c <= '9'; }

  /** An ASCII hex digit's value, else -1 (Character.digit takes other scripts' digits too). */
  private static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  private static boolean isBlank(char c) { return c == ' ' || c == '\t'; }

  private static int skipBlanks(String text, int at) {
    while (at < text.length() && isBlank(text.charAt(at))) at++;
    return at;
  }

  /** The end of the word at {@code at}, up to a blank; -1 where another blank or control comes. */
  private static int word(String text, int at) {
    while (at < text.length()) {
      char c = text.charAt(at);
      if (isBlank(c)) break;
      if (c < ' ' || Character.isWhitespace(c)) return -1;
      at++;
    }
    return at;
  }
}
