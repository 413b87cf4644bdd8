package com.tessivar.bms.can.tool.log;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Both log formats read to the same frames, sources and offsets (bad lines: check_logs.py). */
class CanLogReaderTest {
  @TempDir Path folder;

  private CanLogReader.Log read(String name, String content) throws Exception {
    Path file = folder.resolve(name);
    Files.writeString(file, content);
    return CanLogReader.read(file);
  }

  private static List<String> describe(CanLogReader.Log log) {
    return log.frames()
        .stream()
        .map(f -> f.line() + " " + f.source() + " " + f.offsetNanos() + " " + f.frame())
        .toList();
  }

  @Test
  void candumpLogWithCommentsDirectionsAndSecondsRollingOver() throws Exception {
    CanLogReader.Log log = read("a.log",
        "# a comment\n"
            + "(1700000000.999900) can0 123#0102\n"
            + "\n"
            + "(1700000001.000100) can1 18FF50E5#11223344 R\n"
            + "(1700000001.5) vcan0 7FF# T\n");
    assertEquals(CanLogReader.Format.CANDUMP, log.format());
    assertEquals(
        List.of("2 can0 0 123#0102", "4 can1 200000 18FF50E5#11223344", "5 vcan0 500100000 7FF#"),
        describe(log));
  }

  @Test
  void ascLogPassesOverItsHeaderAndEventsThatCarryNoFrame() throws Exception {
    CanLogReader.Log log = read("a.asc",
        "date Sat Dec 12 08:45:17.123 pm 2026\n"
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
    assertEquals(CanLogReader.Format.ASC, log.format());
    assertEquals(List.of("7 1 0 123#0102", "9 2 10500000 18FF50E5#11223344", "10 1 20000000 7FF#"),
        describe(log));
  }

  @Test
  void ascLogInDecimalWithRelativeTimes() throws Exception {
    CanLogReader.Log log = read("dec.asc",
        "date Sat Dec 12 08:45:17 pm 2026\n"
            + "base dec  timestamps relative\n"
            + "   1.000000 1  291             Rx   d 2 1 255\n"
            + "   0.002000 1  419385573x      Rx   d 1 17\n");
    assertEquals(List.of("3 1 0 123#01FF", "4 1 2000000 18FF50E5#11"), describe(log));
  }
}
