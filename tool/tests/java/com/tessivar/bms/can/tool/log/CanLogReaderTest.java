package com.tessivar.bms.can.tool.log;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * Both log formats read to the same frames, sources and offsets; each line is read as its kind of
 * frame; what dump --log writes reads back (bad lines as replay reports them: check_logs.py).
 */
class CanLogReaderTest {
  @TempDir Path folder;

  private Path write(String name, String content) throws Exception {
    Path file = folder.resolve(name);
    Files.writeString(file, content);
    return file;
  }

  /** Every frame as "line source offset frame", and the format. */
  private static List<String> describe(Path file) throws Exception {
    List<String> frames = new ArrayList<>();
    try (CanLogReader reader = CanLogReader.open(file)) {
      for (LoggedFrame f = reader.next(); f != null; f = reader.next()) {
        frames.add(f.line() + " " + f.source() + " " + f.offsetNanos() + " " + f.frame());
      }
      frames.add(reader.format().toString());
    }
    return frames;
  }

  @Test
  void candumpLogWithCommentsDirectionsLineEndsAndSecondsRollingOver() throws Exception {
    Path log = write("a.log",
        "# a comment\n"
            + "(1700000000.999900) can0 123#0102\r\n"
            + "\n"
            + "(1700000001.000100) can1 18FF50E5#11223344 R\r"
            + "(1700000001.5) vcan0 7FF# T");
    assertEquals(List.of("2 can0 0 123#0102", "4 can1 200000 18FF50E5#11223344",
                     "5 vcan0 500100000 7FF#", "CANDUMP"),
        describe(log));
  }

  @Test
  void ascLogPassesOverItsHeaderAndEventsThatCarryNoFrame() throws Exception {
    Path log = write("a.asc",
        "\n"
            + "date Sat Dec 12 08:45:17.123 pm 2026\n"
            + "base hex  timestamps absolute\n"
            + "internal events logged\n"
            + "// version 9.0.0\n"
            + "Begin Triggerblock Sat Dec 12 08:45:17.123 pm 2026\n"
            + "   0.000000 Start of measurement\n"
            + "   0.010000 1  123             Rx   d 2 01 02  Length = 228000 BitCount = 59\n"
            + "   0.015000 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%\n"
            + "   0.020500 2  18FF50E5x       Tx   d 4 11 22 33 44\n"
            + "   0.030000 1  7FF             Rx   d 0\n"
            + "End TriggerBlock\n");
    assertEquals(
        List.of("8 1 0 123#0102", "10 2 10500000 18FF50E5#11223344", "11 1 20000000 7FF#", "ASC"),
        describe(log));
  }

  @Test
  void ascLogInDecimalWithRelativeTimes() throws Exception {
    Path log = write("dec.asc",
        "date Sat Dec 12 08:45:17 pm 2026\n"
            + "base dec  timestamps relative\n"
            + "   1.000000 1  291             Rx   d 2 1 255\n"
            + "   0.002000 1  419385573x      Rx   d 1 17\n");
    assertEquals(List.of("3 1 0 123#01FF", "4 1 2000000 18FF50E5#11", "ASC"), describe(log));
  }

  /** The first entry of {@code log} as "KIND frame-or-why-unsendable", or the reason it fails. */
  private static String kindOf(Path log) throws Exception {
    try (CanLogReader reader = CanLogReader.open(log)) {
      LoggedFrame f = reader.next();
      return f.kind() + " " + (f.isData() ? f.frame() : f.unsendable());
    } catch (UsageException e) {
      return e.getMessage().substring(e.getMessage().indexOf(": ") + 2);
    }
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', textBlock = """
      123#0102                        | DATA 123#0102
      123#R                           | REMOTE bad frame '123#R': remote frames cannot be sent through this library
      1FFFFFFF#r2                     | REMOTE bad frame '1FFFFFFF#r2': remote frames cannot be sent through this library
      123#R8_F                        | REMOTE bad frame '123#R8_F': remote frames cannot be sent through this library
      20000080#0000000000000000       | ERROR an error frame (20000080#0000000000000000), which cannot be sent
      3FFFFFFF#00.00.00.00.00.00.00.04 | ERROR an error frame (3FFFFFFF#00.00.00.00.00.00.00.04), which cannot be sent
      123##1112233                    | FD a CAN FD frame (123##1112233); only classic CAN frames can be sent
      18FF50E5##0                     | FD a CAN FD frame (18FF50E5##0); only classic CAN frames can be sent
      123##1000102030405060708090A0B  | FD a CAN FD frame (123##1000102030405060708090A0B); only classic CAN frames can be sent
      800#R                           | bad frame '800#R': a standard identifier is at most 7FF
      123#R9                          | bad frame '123#R9': a remote frame is ID#R, or ID#R and its length 0 to 8, e.g. 123#R or 123#R2
      123#R1_9                        | bad frame '123#R1_9': a remote frame is ID#R, or ID#R and its length 0 to 8, e.g. 123#R or 123#R2
      1234##1                         | bad frame '1234##1': the identifier takes 3 hex digits (standard) or 8 (extended), e.g. 123 or 18FF50E5
      123##                           | bad frame '123##': a CAN FD frame is ID##FLAGS DATA: one hex digit of flags, then 0 to 8, 12, 16, 20, 24, 32, 48 or 64 bytes of two hex digits each, e.g. 123##1 or 123##10102
      123##101020                     | bad frame '123##101020': a CAN FD frame is ID##FLAGS DATA: one hex digit of flags, then 0 to 8, 12, 16, 20, 24, 32, 48 or 64 bytes of two hex digits each, e.g. 123##1 or 123##10102
      123##1000102030405060708        | bad frame '123##1000102030405060708': a CAN FD frame is ID##FLAGS DATA: one hex digit of flags, then 0 to 8, 12, 16, 20, 24, 32, 48 or 64 bytes of two hex digits each, e.g. 123##1 or 123##10102
      20000080#00                     | bad frame '20000080#00': an extended identifier is at most 1FFFFFFF
      40000080#0000000000000000       | bad frame '40000080#0000000000000000': an extended identifier is at most 1FFFFFFF
      """)
  void
  candumpLinesAreReadAsTheirKindOfFrame(String frame, String expected) throws Exception {
    assertEquals(expected, kindOf(write("kind.log", "(1700000000.000100) can0 " + frame + "\n")));
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', textBlock = """
      1  123   Rx d 1 01                            | DATA 123#01
      1  123   Rx r                                 | REMOTE a remote frame, which this library cannot send
      1  123x  Tx r 8  Length = 0 BitCount = 0 ID = 291x | REMOTE a remote frame, which this library cannot send
      1  ErrorFrame                                 | ERROR an error frame, which cannot be sent
      2  ErrorFrame ECC: 10100010                   | ERROR an error frame, which cannot be sent
      CANFD 1 Rx 123  1 0 2 2 01 02 0 0 1000 0 0 0 0 0 | FD a CAN FD frame; only classic CAN frames can be sent
      CANFD 2 Tx 18FF50E5x Pack 1 0 9 12 01 02 03 04 05 06 07 08 09 0a 0b 0c | FD a CAN FD frame; only classic CAN frames can be sent
      CANFD 1 Rx ErrorFrame Form Error 0 0 0 0 0 0  | ERROR an error frame, which cannot be sent
      1  800   Rx r                                 | identifier 800: a standard identifier is at most 7FF
      1  123   Rx r x                               | bad data length code 'x'
      1  123   Rx r 9                               | data length code 9 is above 8
      CANFD 1 Rx                                    | 'truncated line; expected TIME CANFD CHANNEL Rx|Tx ID|ErrorFrame ...'
      CANFD x Rx 123                                | expected a channel number after CANFD, found 'x'
      CANFD 1 Up 123                                | expected Rx or Tx after the channel, found 'Up'
      CANFD 1 Rx 1G3                                | bad identifier '1G3'
      """)
  void
  ascEventsAreReadAsTheirKindOfFrame(String event, String expected) throws Exception {
    Path log = write("kind.asc",
        "date Sat Dec 12 08:45:17 pm 2026\nbase hex  timestamps absolute\n   0.001000 " + event
            + "\n");
    assertEquals(expected, kindOf(log));
  }

  @Test
  void whatTheWriterWritesIsFramesOnlyAndReadsBack() throws Exception {
    Path log = folder.resolve("dump.log");
    List<String> frames = List.of("123#0102", "18FF50E5#11223344", "7FF#", "000#0102030405060708");
    try (CandumpLogWriter writer = CandumpLogWriter.create(log)) {
      for (int i = 0; i < frames.size(); i++) writer.write(i % 2, CanFrame.parse(frames.get(i)));
    }
    List<String> lines = Files.readAllLines(log);
    assertEquals(frames.size(), lines.size(), "one line per frame, no comment: " + lines);
    List<String> readBack = new ArrayList<>();
    try (CanLogReader reader = CanLogReader.open(log)) {
      for (LoggedFrame f = reader.next(); f != null; f = reader.next()) {
        assertTrue(lines.get(f.line() - 1).matches("\\([0-9]+\\.[0-9]{6}\\) can[01] \\S+"),
            lines.get(f.line() - 1));
        readBack.add(f.source() + " " + f.frame());
      }
    }
    assertEquals(List.of("can0 123#0102", "can1 18FF50E5#11223344", "can0 7FF#",
                     "can1 000#0102030405060708"),
        readBack);
  }

  @Test
  void aLineTooLongForAnyLogStopsTheReadOnItsLine() throws Exception {
    Path log = write("long.log",
        "(1700000000.000000) can0 123#01\n"
            + "x".repeat(LogLines.MAX_LINE_LENGTH + 1) + "\n");
    try (CanLogReader reader = CanLogReader.open(log)) {
      reader.next();
      UsageException e = assertThrows(UsageException.class, reader::next);
      assertEquals(log + ":2: a line longer than 65536 characters: not a CAN log", e.getMessage());
    }
    // A line of exactly the limit is read (and then refused as no log line).
    Path edge = write("edge.log",
        "#"
            + "x".repeat(LogLines.MAX_LINE_LENGTH - 1));
    assertEquals(List.of("CANDUMP"), describe(edge));
  }

  @Test
  void aLogFileTellsWhetherItChangedSinceItWasOpened() throws Exception {
    Path log = write("a.log", "(1700000000.000000) can0 123#01\n");
    try (LogFile file = LogFile.open(log)) {
      assertTrue(file.unchanged());
      // Same size, another time: a rewrite in place.
      Files.writeString(log, "(1700000000.000000) can0 123#02\n");
      Files.setLastModifiedTime(log, FileTime.fromMillis(0));
      assertFalse(file.unchanged());
    }
    try (LogFile file = LogFile.open(log)) {
      Files.writeString(log, "(1700000000.000000) can0 123#02\n(1700000000.1) can0 123#03\n",
          java.nio.file.StandardOpenOption.APPEND);
      assertFalse(file.unchanged(), "appended to");
    }
  }
}
