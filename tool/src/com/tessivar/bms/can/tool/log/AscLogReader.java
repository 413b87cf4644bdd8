package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.math.BigDecimal;
import java.nio.file.Path;
import java.util.Locale;
import java.util.regex.Pattern;

/**
 * Vector's ASC log, its classic CAN data frames: {@code 0.010100 1  18FF50E5x  Rx  d 4 11 22 33
 * 44}, after a header of {@code date}, {@code base hex|dec  timestamps absolute|relative} and
 * {@code Begin Triggerblock}. Measurement start, statistics and status lines carry no frame and
 * are passed over; every other event (CAN FD, remote and error frames, anything unknown) is a
 * line that cannot be replayed.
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
    CanFrame frame = parseFrame(file, lineNumber, tokens, radix);
    if (firstNanos == null) firstNanos = clockNanos;
    return new LoggedFrame(lineNumber, tokens[1], tokens[0], clockNanos - firstNanos, frame);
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

  private static CanFrame parseFrame(Path file, int lineNumber, String[] tokens, int radix)
      throws UsageException {
    if (tokens[1].equalsIgnoreCase("CANFD")) {
      throw LogProblem.at(file, lineNumber, "a CAN FD frame; only classic CAN frames can be sent");
    }
    if (!CHANNEL.matcher(tokens[1]).matches()) {
      throw LogProblem.at(file, lineNumber,
          "not a classic CAN frame ('" + tokens[1] + "' where the channel number belongs)");
    }
    if (tokens.length > 2 && tokens[2].equalsIgnoreCase("ErrorFrame")) {
      throw LogProblem.at(file, lineNumber, "an error frame, which cannot be sent");
    }
    String truncated = "truncated line; expected TIME CHANNEL ID Rx|Tx d DLC DATA...";
    if (tokens.length < 5) throw LogProblem.at(file, lineNumber, truncated);
    String idText = tokens[2];
    boolean extended = idText.endsWith("x") || idText.endsWith("X");
    if (extended) idText = idText.substring(0, idText.length() - 1);
    Pattern digits = radix == 16 ? HEX_ID : DECIMAL_ID;
    if (!digits.matcher(idText).matches()) {
      throw LogProblem.at(file, lineNumber, "bad identifier '" + tokens[2] + "'");
    }
    long id = Long.parseLong(idText, radix);
    String idProblem = CanFrame.idProblem(id, extended);
    if (idProblem != null) {
      throw LogProblem.at(file, lineNumber, "identifier " + tokens[2] + ": " + idProblem);
    }
    if (!tokens[3].equalsIgnoreCase("Rx") && !tokens[3].equalsIgnoreCase("Tx")) {
      throw LogProblem.at(
          file, lineNumber, "expected Rx or Tx after the identifier, found '" + tokens[3] + "'");
    }
    if (tokens[4].equalsIgnoreCase("r")) {
      throw LogProblem.at(file, lineNumber, "a remote frame, which this library cannot send");
    }
    if (!tokens[4].equalsIgnoreCase("d")) {
      throw LogProblem.at(file, lineNumber, "expected d (data frame), found '" + tokens[4] + "'");
    }
    if (tokens.length < 6) throw LogProblem.at(file, lineNumber, truncated);
    if (!DLC.matcher(tokens[5]).matches()) {
      throw LogProblem.at(file, lineNumber, "bad data length code '" + tokens[5] + "'");
    }
    int dlc = Integer.parseInt(tokens[5], 16);
    if (dlc > MAX_DLC) {
      throw LogProblem.at(file, lineNumber, "data length code " + dlc + " is above 8");
    }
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
    return new CanFrame((int) id, extended, data);
  }
}
