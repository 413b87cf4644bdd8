package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * candump's log format as candump -l, python-can and this tool write it: {@code (1700000000.000100)
 * can0 123#0102}, optionally followed by a direction (T or R). Lines starting with '#' are
 * comments.
 */
final class CandumpLogReader {
  private static final Pattern LINE =
      Pattern.compile("\\(([0-9]{1,12})\\.([0-9]{1,9})\\)\\s+(\\S+)\\s+(\\S+)(?:\\s+[RTrt])?");

  private CandumpLogReader() {}

  static List<LoggedFrame> read(Path file, List<String> lines) throws UsageException {
    List<LoggedFrame> frames = new ArrayList<>();
    Duration first = null;
    for (int index = 0; index < lines.size(); index++) {
      int lineNumber = index + 1;
      String text = lines.get(index).strip();
      if (text.isEmpty() || text.startsWith("#")) continue;
      Matcher matcher = LINE.matcher(text);
      if (!matcher.matches()) {
        throw LogProblem.at(file, lineNumber,
            "not a candump log line; expected (SECONDS.MICROSECONDS) INTERFACE ID#DATA");
      }
      String frameText = matcher.group(4);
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
      String fraction = (matcher.group(2) + "00000000").substring(0, 9);
      Duration time =
          Duration.ofSeconds(Long.parseLong(matcher.group(1)), Long.parseLong(fraction));
      if (first == null) first = time;
      frames.add(new LoggedFrame(lineNumber, matcher.group(3), time.minus(first).toNanos(), frame));
    }
    return frames;
  }
}
