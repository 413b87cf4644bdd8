package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.ToolVersion;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.io.BufferedWriter;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Instant;
import java.util.Locale;

/**
 * Writes received frames in candump's log format, {@code (seconds.microseconds) canN ID#DATA}, one
 * line each, time taken when the tool read the frame. The first line is a comment (candump's
 * readers skip lines that do not start with '(') saying what the log cannot know.
 */
public final class CandumpLogWriter implements AutoCloseable {
  private final BufferedWriter writer;
  private final Path file;

  private CandumpLogWriter(BufferedWriter writer, Path file) {
    this.writer = writer;
    this.file = file;
  }

  public static CandumpLogWriter create(Path file, boolean allBytes) throws Exception {
    CandumpLogWriter log;
    try {
      log = new CandumpLogWriter(Files.newBufferedWriter(file, StandardCharsets.US_ASCII), file);
      log.writer.write(header(allBytes));
      log.writer.newLine();
    } catch (IOException e) {
      throw failure(file, e);
    }
    return log;
  }

  static String header(boolean allBytes) {
    return "# velmora-can " + ToolVersion.VERSION + " dump log; channel N is interface canN. "
        + (allBytes ? "All 8 data bytes as received: the receive record carries no length, so"
                    + " every frame is logged with 8."
                    : "Trailing 0xFF data bytes were taken as padding and left out: the receive"
                    + " record carries no length, so a frame that really ended in 0xFF is logged"
                    + " shorter (dump --all-bytes keeps all 8).");
  }

  public void write(int channel, CanFrame frame) throws Exception {
    Instant now = Instant.now();
    try {
      writer.write(String.format(Locale.ROOT, "(%d.%06d) %s %s", now.getEpochSecond(),
          now.getNano() / 1000, InterfaceNames.of(channel), frame.toSendForm()));
      writer.newLine();
    } catch (IOException e) {
      throw failure(file, e);
    }
  }

  public void flush() throws Exception {
    try {
      writer.flush();
    } catch (IOException e) {
      throw failure(file, e);
    }
  }

  @Override
  public void close() throws Exception {
    try {
      writer.close();
    } catch (IOException e) {
      throw failure(file, e);
    }
  }

  private static Exception failure(Path file, IOException e) {
    return new Exception("cannot write the log " + file + " (" + e + ")", e);
  }
}
