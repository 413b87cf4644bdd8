package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.nio.file.Path;
import java.time.Duration;
import java.util.Set;
import java.util.regex.Pattern;

/**
 * candump's log format ({@link CandumpLine}), as candump -l, python-can and this tool write it.
 * Lines starting with '#' are comments. Besides classic data frames, a log of a real bus holds
 * remote frames ({@code 123#R}, {@code 123#R2}), error frames (the identifier with CAN_ERR_FLAG,
 * 8 hex digits, and 8 data bytes: {@code 20000080#0000000000000000}) and CAN FD frames
 * ({@code 123##1} then the flags digit and the data); each is read and checked as its kind.
 */
final class CandumpLogReader implements LogLineParser {
  /** R, or R with the length 0 to 8, the length 8 perhaps with its data length code 9 to F. */
  private static final Pattern REMOTE = Pattern.compile("[Rr]([0-7]|8(_[9A-Fa-f])?)?");
  /** An identifier 20000000 to 3FFFFFFF is CAN_ERR_FLAG and the error classes. */
  private static final Pattern ERROR =
      Pattern.compile("[23][0-9A-Fa-f]{7}#[0-9A-Fa-f]{2}(?:\\.?[0-9A-Fa-f]{2}){7}");
  /** The flags digit, then bytes of two hex digits, optionally separated by dots. */
  private static final Pattern FD_FLAGS_AND_DATA =
      Pattern.compile("[0-9A-Fa-f](?:[0-9A-Fa-f]{2}(?:\\.?[0-9A-Fa-f]{2})*)?");
  /** The flags digit and 64 bytes with dots between. */
  private static final int MAX_FD_TEXT = 1 + 64 * 3 - 1;
  private static final Set<Integer> FD_LENGTHS =
      Set.of(0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64);

  private final Path file;
  private Duration first;

  CandumpLogReader(Path file) { this.file = file; }

  @Override
  public LoggedFrame parse(int lineNumber, String line) throws UsageException {
    String text = line.strip();
    if (text.isEmpty() || text.startsWith("#")) return null;
    CandumpQuickScan.Line quick = CandumpQuickScan.scan(text);
    if (quick != null) {
      if (first == null) first = quick.time();
      return new LoggedFrame(lineNumber, quick.interfaceName(), quick.timeText(),
          quick.time().minus(first).toNanos(), quick.frame());
    }
    CandumpLine fields = CandumpLine.parse(text);
    if (fields == null) {
      throw LogProblem.at(
          file, lineNumber, "not a candump log line; expected " + CandumpLine.LAYOUT);
    }
    String frameText = fields.frameText();
    LoggedFrame.Kind kind;
    CanFrame frame = null;
    try {
      kind = kindOf(frameText);
      if (kind == LoggedFrame.Kind.DATA) frame = CanFrame.parse(frameText);
    } catch (UsageException e) {
      throw LogProblem.at(file, lineNumber, e.getMessage());
    }
    if (first == null) first = fields.time();
    // The line matched the layout, so the time stamp is what stands between its parentheses.
    String timeText = text.substring(1, text.indexOf(')'));
    long offsetNanos = fields.time().minus(first).toNanos();
    String source = fields.interfaceName();
    return switch (kind) {
      case DATA -> new LoggedFrame(lineNumber, source, timeText, offsetNanos, frame);
      case REMOTE -> LoggedFrame.notData(lineNumber, source, timeText, offsetNanos, kind,
          CanFrame.remoteRefusal(frameText));
      case ERROR -> LoggedFrame.notData(lineNumber, source, timeText, offsetNanos, kind,
          "an error frame (" + frameText + "), which cannot be sent");
      case FD -> LoggedFrame.notData(lineNumber, source, timeText, offsetNanos, kind,
          "a CAN FD frame (" + frameText + "); only classic CAN frames can be sent");
    };
  }

  /**
   * The kind of frame {@code text} is, checked as far as that kind goes; DATA for anything that is
   * no other kind, which CanFrame.parse then reads or refuses.
   */
  private static LoggedFrame.Kind kindOf(String text) throws UsageException {
    int hash = text.indexOf('#');
    if (hash < 0) return LoggedFrame.Kind.DATA;
    String idText = text.substring(0, hash);
    String rest = text.substring(hash + 1);
    if (rest.startsWith("#")) {
      CanFrame.parseId(text, idText);
      String flagsAndData = rest.substring(1);
      // The length first: the pattern is not for a line's worth of hex digits.
      if (flagsAndData.length() > MAX_FD_TEXT || !FD_FLAGS_AND_DATA.matcher(flagsAndData).matches()
          || !FD_LENGTHS.contains((flagsAndData.replace(".", "").length() - 1) / 2)) {
        throw new UsageException("bad frame '" + text + "': a CAN FD frame is ID##FLAGS DATA:"
            + " one hex digit of flags, then 0 to 8, 12, 16, 20, 24, 32, 48 or 64 bytes of two hex"
            + " digits each, e.g. 123##1 or 123##10102");
      }
      return LoggedFrame.Kind.FD;
    }
    if (rest.startsWith("R") || rest.startsWith("r")) {
      CanFrame.parseId(text, idText);
      if (!REMOTE.matcher(rest).matches()) {
        throw new UsageException("bad frame '" + text + "': a remote frame is ID#R, or ID#R and"
            + " its length 0 to 8, e.g. 123#R or 123#R2");
      }
      return LoggedFrame.Kind.REMOTE;
    }
    return ERROR.matcher(text).matches() ? LoggedFrame.Kind.ERROR : LoggedFrame.Kind.DATA;
  }
}
