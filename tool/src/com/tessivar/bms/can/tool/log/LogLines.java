package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * The lines of a log file, one at a time through a fixed buffer, so that reading a log of any
 * length takes the same memory. A line ends at LF, CR or CR LF. Bytes are read as ISO-8859-1, which
 * takes any byte, so a stray one is reported on its line rather than as a decoding error. A line
 * longer than any log line can be stops the read: a file without line breaks would otherwise be
 * held whole.
 */
final class LogLines implements AutoCloseable {
  static final int MAX_LINE_LENGTH = 64 * 1024;

  private final Path shownAs;
  private final InputStream in;
  private final byte[] buffer = new byte[64 * 1024];
  private int position;
  private int limit;
  private byte[] line = new byte[256];
  private int number;
  // The LF of a CR LF still to come after the CR that ended the last line.
  private boolean skipLineFeed;

  private LogLines(Path shownAs, InputStream in) {
    this.shownAs = shownAs;
    this.in = in;
  }

  /** Opens {@code file}; messages name it {@code shownAs}. */
  static LogLines open(Path file, Path shownAs) throws UsageException {
    try {
      return new LogLines(shownAs, Files.newInputStream(file));
    } catch (IOException e) {
      throw cannotRead(shownAs, e);
    }
  }

  /** The next line without its line break, or null at the end of the file. */
  String next() throws UsageException {
    int length = 0;
    boolean started = false;
    while (true) {
      if (position == limit && !fill()) {
        if (!started) return null;
        break;
      }
      if (skipLineFeed) {
        skipLineFeed = false;
        if (buffer[position] == '\n') {
          position++;
          continue;
        }
      }
      started = true;
      // The rest of the line in this buffer, copied at once: a log has a million lines.
      int end = position;
      while (end < limit && buffer[end] != '\n' && buffer[end] != '\r') end++;
      int count = end - position;
      if (length + count > MAX_LINE_LENGTH) {
        throw LogProblem.at(shownAs, number + 1,
            "a line longer than " + MAX_LINE_LENGTH + " characters: not a CAN log");
      }
      if (length + count > line.length) {
        line = Arrays.copyOf(line, Math.min(Math.max(2 * line.length, length + count),
                                       MAX_LINE_LENGTH));
      }
      System.arraycopy(buffer, position, line, length, count);
      length += count;
      position = end;
      if (end == limit) continue;
      skipLineFeed = buffer[position++] == '\r';
      break;
    }
    number++;
    return new String(line, 0, length, StandardCharsets.ISO_8859_1);
  }

  /** The number of the line {@link #next} returned last; 0 before the first. */
  int number() { return number; }

  private boolean fill() throws UsageException {
    try {
      limit = in.read(buffer);
    } catch (IOException e) {
      throw cannotRead(shownAs, e);
    }
    position = 0;
    if (limit > 0) return true;
    limit = 0;
    return false;
  }

  @Override
  public void close() throws UsageException {
    try {
      in.close();
    } catch (IOException e) {
      throw cannotRead(shownAs, e);
    }
  }

  static UsageException cannotRead(Path shownAs, IOException e) {
    return new UsageException("cannot read " + shownAs + " (" + e + ")");
  }
}
