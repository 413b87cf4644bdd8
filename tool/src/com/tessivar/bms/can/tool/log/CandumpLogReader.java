package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.nio.file.Path;
import java.time.Duration;

/**
 * candump's log format ({@link CandumpLine}), as candump -l, python-can and this tool write it.
 * Lines starting with '#' are comments.
 */
final class CandumpLogReader implements LogLineParser {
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
    if (frameText.contains("##")) {
      throw LogProblem.at(file, lineNumber,
          "a CAN FD frame (" + frameText + "); only classic CAN frames can be sent");
    }
    CanFrame frame;
    try {
      frame = CanFrame.parse(frameText);
    } catch (UsageException e) {
      throw LogProblem.at(file, lineNumber, e.getMessage());
    }
    if (first == null) first = fields.time();
    // The line matched the layout, so the time stamp is what stands between its parentheses.
    String timeText = text.substring(1, text.indexOf(')'));
    return new LoggedFrame(
        lineNumber, fields.interfaceName(), timeText, fields.time().minus(first).toNanos(), frame);
  }
}
