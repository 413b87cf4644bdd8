package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * Reads a whole CAN log, candump's or Vector's ASC, and checks every line before anything is sent:
 * a line that cannot be replayed fails the whole log with its file, line number and reason.
 */
public final class CanLogReader {
  public enum Format { CANDUMP, ASC }

  /** The frames of a log, in file order, and the log's format. */
  public record Log(Format format, List<LoggedFrame> frames) {}

  private CanLogReader() {}

  public static Log read(Path file) throws Exception {
    List<String> lines;
    try {
      // ISO-8859-1 reads any byte, so a stray one is reported on its line, not as a decoding error.
      lines = Files.readAllLines(file, StandardCharsets.ISO_8859_1);
    } catch (IOException e) {
      throw new UsageException("cannot read " + file + " (" + e + ")");
    }
    Format format = detect(lines);
    List<LoggedFrame> frames =
        format == Format.ASC ? AscLogReader.read(file, lines) : CandumpLogReader.read(file, lines);
    if (frames.isEmpty()) {
      throw new UsageException(
          file + ": no frames to replay" + (lines.isEmpty() ? " (the file is empty)" : ""));
    }
    return new Log(format, frames);
  }

  /** ASC when the first line that says anything is one of ASC's header lines. */
  private static Format detect(List<String> lines) {
    for (String line : lines) {
      String text = line.strip();
      if (text.isEmpty()) continue;
      String first = text.split("\\s+", 2)[0].toLowerCase(java.util.Locale.ROOT);
      boolean asc = first.equals("date") || first.equals("base") || first.startsWith("//")
          || first.equals("begin");
      return asc ? Format.ASC : Format.CANDUMP;
    }
    return Format.CANDUMP;
  }
}
