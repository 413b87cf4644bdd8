package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.bus.CanFrame;
import java.time.Duration;
import java.time.Instant;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * One line of candump's log format, {@code (1700000000.000100) can0 123#0102}, as candump -l,
 * python-can and {@code dump --log} write it; the one place that knows the layout, for the writer
 * and the reader alike. A direction (R or T, as python-can writes it) may follow the frame.
 */
public record CandumpLine(Duration time, String interfaceName, String frameText) {
  /** The layout, as an error message names it. */
  static final String LAYOUT = "(SECONDS.MICROSECONDS) INTERFACE ID#DATA";

  private static final Pattern LINE =
      Pattern.compile("\\(([0-9]{1,12})\\.([0-9]{1,9})\\)\\s+(\\S+)\\s+(\\S+)(?:\\s+[RTrt])?");

  /** The line of {@code frame}, received at {@code time} on {@code interfaceName}. */
  static CandumpLine of(Instant time, String interfaceName, CanFrame frame) {
    // The format keeps microseconds, as candump does.
    Duration micros = Duration.ofSeconds(time.getEpochSecond(), time.getNano() / 1000 * 1000L);
    return new CandumpLine(micros, interfaceName, frame.toSendForm());
  }

  /** The line's fields, or null when {@code text} (stripped) is no such line. */
  static CandumpLine parse(String text) {
    Matcher matcher = LINE.matcher(text);
    if (!matcher.matches()) return null;
    String nanos = (matcher.group(2) + "00000000").substring(0, 9);
    Duration time = Duration.ofSeconds(Long.parseLong(matcher.group(1)), Long.parseLong(nanos));
    return new CandumpLine(time, matcher.group(3), matcher.group(4));
  }

  /** The line as written to a log, without its line break. */
  String text() {
    return String.format(Locale.ROOT, "(%d.%06d) %s %s", time.getSeconds(), time.getNano() / 1000,
        interfaceName, frameText);
  }
}
