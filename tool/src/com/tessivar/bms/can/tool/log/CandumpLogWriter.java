package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.bus.CanFrame;
import java.io.BufferedWriter;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Instant;

/**
 * Writes received frames in candump's log format ({@link CandumpLine}), one line each, time taken
 * when the tool read the frame, and nothing else: python-can's reader takes every line for a frame,
 * so what the log cannot know is said on stderr ({@link #paddingNote}) instead of in the file.
 */
public final class CandumpLogWriter implements AutoCloseable {
  private final BufferedWriter writer;
  private final Path file;

  private CandumpLogWriter(BufferedWriter writer, Path file) {
    this.writer = writer;
    this.file = file;
  }

  public static CandumpLogWriter create(Path file) throws Exception {
    try {
      return new CandumpLogWriter(Files.newBufferedWriter(file, StandardCharsets.US_ASCII), file);
    } catch (IOException e) {
      throw failure(file, e);
    }
  }

  /**
   * What a log written from the receive record cannot know about the frames' lengths; {@code
   * withDatabase}: a --dbc file gives the messages it knows their length back.
   */
  public static String paddingNote(boolean allBytes, boolean withDatabase) {
    if (withDatabase) {
      return "Messages the database knows are logged at its length. Other frames: "
          + (allBytes ? "all 8 data bytes as received, since the receive record carries no length."
                      : "trailing 0xFF data bytes were taken as padding and left out, since the"
                      + " receive record carries no length (dump --all-bytes keeps all 8).");
    }
    return allBytes ? "All 8 data bytes as received: the receive record carries no length, so"
            + " every frame is logged with 8."
                    : "Trailing 0xFF data bytes were taken as padding and left out: the receive"
            + " record carries no length, so a frame that really ended in 0xFF is logged shorter"
            + " (dump --all-bytes keeps all 8).";
  }

  public void write(int channel, CanFrame frame) throws Exception {
    Instant now = Instant.now();
    try {
      writer.write(CandumpLine.of(now, InterfaceNames.of(channel), frame).text());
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
