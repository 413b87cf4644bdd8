package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import java.nio.file.Path;
import java.util.Locale;

/**
 * Reads a CAN log, candump's or Vector's ASC, one frame at a time, checking every line on the way:
 * a malformed line fails with its file, line number and reason. Each frame says its kind: besides
 * data frames, a real bus's log holds remote, error and CAN FD frames, which replay refuses and
 * decode and plot skip. Memory does not grow with the log: a caller that must check the whole log
 * before sending reads it twice.
 */
public final class CanLogReader implements AutoCloseable {
  public enum Format { CANDUMP, ASC }

  private final Path shownAs;
  private final LogLines lines;
  private LogLineParser parser;
  private Format format = Format.CANDUMP;

  private CanLogReader(Path shownAs, LogLines lines) {
    this.shownAs = shownAs;
    this.lines = lines;
  }

  /** Opens {@code file} for one pass; messages name it {@code shownAs}. */
  public static CanLogReader open(Path file, Path shownAs) throws UsageException {
    return new CanLogReader(shownAs, LogLines.open(file, shownAs));
  }

  public static CanLogReader open(Path file) throws UsageException { return open(file, file); }

  /**
   * The next frame in file order, of any kind, every line before it checked; null at the end of
   * the log.
   */
  public LoggedFrame next() throws UsageException {
    for (String line = lines.next(); line != null; line = lines.next()) {
      if (parser == null) {
        if (line.isBlank()) continue;
        format = detect(line);
        parser = format == Format.ASC ? new AscLogReader(shownAs) : new CandumpLogReader(shownAs);
      }
      LoggedFrame frame = parser.parse(lines.number(), line);
      if (frame != null) return frame;
    }
    return null;
  }

  /** The log's format, told by its first line that says anything; candump's until then. */
  public Format format() { return format; }

  /** How many lines were read so far; 0 at the end means the file is empty. */
  public int linesRead() { return lines.number(); }

  @Override
  public void close() throws UsageException {
    lines.close();
  }

  /** ASC when the first line that says anything is one of ASC's header lines. */
  private static Format detect(String line) {
    String first = line.strip().split("\\s+", 2)[0].toLowerCase(Locale.ROOT);
    boolean asc = first.equals("date") || first.equals("base") || first.startsWith("//")
        || first.equals("begin");
    return asc ? Format.ASC : Format.CANDUMP;
  }
}
