package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.math.BigDecimal;
import java.nio.file.Path;
import java.util.Locale;
import java.util.regex.Pattern;

/**
 * Vector's ASC log: {@code 0.010100 1  18FF50E5x  Rx  d 4 11 22 33 44}, after a header of
 * {@code date}, {@code base hex|dec  timestamps absolute|relative} and {@code Begin Triggerblock}.
 * Besides classic CAN data frames it reads, as their kinds, remote frames ({@code Rx r}, perhaps
 * with their length), error frames ({@code 1 ErrorFrame}) and CAN FD events ({@code CANFD 1 Rx
 * 123 ...}, {@code CANFD 1 Rx ErrorFrame ...}), checking them up to their identifier. Measurement
 * start, statistics and status lines carry no frame and are passed over; anything else is no line
 * of an ASC log.
 */
final class AscLogReader implements LogLineParser {
  private static final int MAX_DLC = 8;
  // Compiled once, as every line goes through them.
  private static final Pattern BLANKS = Pattern.compile("\\s+");
  private static final Pattern TIME = Pattern.compile("[0-9]{1,10}(\\.[0-9]{1,9})?");
  private static final Pattern CHANNEL = Pattern.compile("[0-9]{1,3}");
  private static final Pattern HEX_ID = Pattern.compile("[0-9A-Fa-f]{1,8}");
  private static final Pattern DECIMAL_ID = Pattern.compile("[0-9]{1,10}");
  private static final Pattern DLC = Pattern.compile("[0-9A-Fa-f]");
  private static final Pattern HEX_BYTE = Pattern.compile("[0-9A-Fa-f]{1,2}");
  private static final Pattern DECIMAL_BYTE = Pattern.compile("[0-9]{1,3}");
  private static final String ERROR_FRAME = "an error frame, which cannot be sent";

  private record Identifier(int value, boolean extended) {}

  private final Path file;
  private int radix = 16;
  private boolean relativeTimes;
  private long clockNanos;
  private Long firstNanos;

  AscLogReader(Path file) { this.file = file; }

  @Override
  public LoggedFrame parse(int lineNumber, String line) throws UsageException {
    String text = line.strip();
    if (text.isEmpty()) return null;
    String[] tokens = BLANKS.split(text);
    String keyword = tokens[0].toLowerCase(Locale.ROOT);
    if (keyword.equals("base")) {
      // "base hex  timestamps absolute"
      if (tokens.length < 2 || !(tokens[1].equals("hex") || tokens[1].equals("dec"))) {
        throw LogProblem.at(file, lineNumber, "unknown number base; expected base hex or dec");
      }
      radix = tokens[1].equals("hex") ? 16 : 10;
      relativeTimes = tokens.length >= 4 && tokens[3].equals("relative");
      return null;
    }
    if (keyword.equals("date") || keyword.equals("begin") || keyword.equals("end")
        || keyword.startsWith("//") || keyword.equals("internal")
        || (keyword.equals("no") && text.contains("internal events"))) {
      return null;
    }
    long nanos = parseTime(file, lineNumber, tokens[0]);
    clockNanos = relativeTimes ? clockNanos + nanos : nanos;
    if (tokens.length < 2) throw LogProblem.at(file, lineNumber, "truncated line: no event");
    if (isPassedOver(tokens)) return null;
    if (tokens[1].equalsIgnoreCase("CANFD")) return parseFdEvent(lineNumber, tokens);
    return parseFrame(lineNumber, tokens);
  }

  /** The frame's entry, its offset from the log's first frame of any kind. */
  private LoggedFrame logged(int lineNumber, String[] tokens, String channel, CanFrame frame) {
    if (firstNanos == null) firstNanos = clockNanos;
    return new LoggedFrame(lineNumber, channel, tokens[0], clockNanos - firstNanos, frame);
  }

  private LoggedFrame notData(int lineNumber, String[] tokens, String channel,
      LoggedFrame.Kind kind, String unsendable) {
    if (firstNanos == null) firstNanos = clockNanos;
    return LoggedFrame.notData(
        lineNumber, channel, tokens[0], clockNanos - firstNanos, kind, unsendable);
  }

  /** Events that carry no frame: measurement start, bus statistics, chip status. */
  private static boolean isPassedOver(String[] tokens) {
    if (tokens[1].equals("Start")) return true;
    for (int i = 1; i < Math.min(tokens.length, 4); i++) {
      if (tokens[i].startsWith("Statistic:") || tokens[i].startsWith("Status:")) return true;
    }
    return false;
  }

  private static long parseTime(Path file, int lineNumber, String text) throws UsageException {
    if (!TIME.matcher(text).matches()) {
      throw LogProblem.at(file, lineNumber,
          "not a line of an ASC log: expected a time in seconds first, found '" + text + "'");
    }
    return new BigDecimal(text).movePointRight(9).longValueExact();
  }

  /**
   * A CAN FD event, {@code TIME CANFD CHANNEL Rx|Tx ID [NAME] BRS ESI DLC LENGTH DATA...} or
   * {@code TIME CANFD CHANNEL Rx|Tx ErrorFrame ...}: read up to its identifier, as the fields after
   * it differ between the logger's versions.
   */
  private LoggedFrame parseFdEvent(int lineNumber, String[] tokens) throws UsageException {
    if (tokens.length < 5) {
      throw LogProblem.at(
          file, lineNumber, "truncated line; expected TIME CANFD CHANNEL Rx|Tx ID|ErrorFrame ...");
    }
    String channel = tokens[2];
    if (!CHANNEL.matcher(channel).matches()) {
      throw LogProblem.at(file, lineNumber,
          "expected a channel number after CANFD, found '" + channel + "'");
    }
    checkDirection(lineNumber, tokens[3], "the channel");
    if (tokens[4].equalsIgnoreCase("ErrorFrame")) {
      return notData(lineNumber, tokens, channel, LoggedFrame.Kind.ERROR, ERROR_FRAME);
    }
    parseId(lineNumber, tokens[4]);
    return notData(lineNumber, tokens, channel, LoggedFrame.Kind.FD,
        "a CAN FD frame; only classic CAN frames can be sent");
  }

  private LoggedFrame parseFrame(int lineNumber, String[] tokens) throws UsageException {
    String channel = tokens[1];
    if (!CHANNEL.matcher(channel).matches()) {
      throw LogProblem.at(file, lineNumber,
          "not a classic CAN frame ('" + channel + "' where the channel number belongs)");
    }
    if (tokens.length > 2 && tokens[2].equalsIgnoreCase("ErrorFrame")) {
      return notData(lineNumber, tokens, channel, LoggedFrame.Kind.ERROR, ERROR_FRAME);
    }
    String truncated = "truncated line; expected TIME CHANNEL ID Rx|Tx d DLC DATA...";
    if (tokens.length < 5) throw LogProblem.at(file, lineNumber, truncated);
    Identifier id = parseId(lineNumber, tokens[2]);
    checkDirection(lineNumber, tokens[3], "the identifier");
    if (tokens[4].equalsIgnoreCase("r")) {
      // Its length may follow, then statistics of the logger's own.
      if (tokens.length > 5) parseDlc(lineNumber, tokens[5]);
      return notData(lineNumber, tokens, channel, LoggedFrame.Kind.REMOTE,
          "a remote frame, which this library cannot send");
    }
    if (!tokens[4].equalsIgnoreCase("d")) {
      throw LogProblem.at(file, lineNumber, "expected d (data frame), found '" + tokens[4] + "'");
    }
    if (tokens.length < 6) throw LogProblem.at(file, lineNumber, truncated);
    int dlc = parseDlc(lineNumber, tokens[5]);
    if (tokens.length < 6 + dlc) {
      throw LogProblem.at(file, lineNumber,
          "truncated line: data length code " + dlc + " but " + (tokens.length - 6)
              + " data bytes");
    }
    byte[] data = new byte[dlc];
    for (int i = 0; i < dlc; i++) {
      // "base dec" writes the data bytes in decimal too.
      String text = tokens[6 + i];
      boolean wellFormed = radix == 16
          ? HEX_BYTE.matcher(text).matches()
          : DECIMAL_BYTE.matcher(text).matches() && Integer.parseInt(text) < 256;
      if (!wellFormed) throw LogProblem.at(file, lineNumber, "bad data byte '" + text + "'");
      data[i] = (byte) Integer.parseInt(text, radix);
    }
    return logged(lineNumber, tokens, channel, new CanFrame(id.value(), id.extended(), data));
  }

  /** The identifier, in the log's base, x after an extended one. */
  private Identifier parseId(int lineNumber, String text) throws UsageException {
    boolean extended = text.endsWith("x") || text.endsWith("X");
    String digitsText = extended ? text.substring(0, text.length() - 1) : text;
    Pattern digits = radix == 16 ? HEX_ID : DECIMAL_ID;
    if (!digits.matcher(digitsText).matches()) {
      throw LogProblem.at(file, lineNumber, "bad identifier '" + text + "'");
    }
    long id = Long.parseLong(digitsText, radix);
    String idProblem = CanFrame.idProblem(id, extended);
    if (idProblem != null) {
      throw LogProblem.at(file, lineNumber, "identifier " + text + ": " + idProblem);
    }
    return new Identifier((int) id, extended);
  }

  private void checkDirection(int lineNumber, String text, String after) throws UsageException {
    if (!text.equalsIgnoreCase("Rx") && !text.equalsIgnoreCase("Tx")) {
      throw LogProblem.at(
          file, lineNumber, "expected Rx or Tx after " + after + ", found '" + text + "'");
    }
  }

  private int parseDlc(int lineNumber, String text) throws UsageException {
    if (!DLC.matcher(text).matches()) {
      throw LogProblem.at(file, lineNumber, "bad data length code '" + text + "'");
    }
    int dlc = Integer.parseInt(text, 16);
    if (dlc > MAX_DLC) {
      throw LogProblem.at(file, lineNumber, "data length code " + dlc + " is above 8");
    }
    return dlc;
  }
}
