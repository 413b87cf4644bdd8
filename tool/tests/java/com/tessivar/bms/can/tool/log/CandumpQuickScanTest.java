package com.tessivar.bms.can.tool.log;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The quick scan of a candump line must read what the full reading reads, and leave to it every
 * line it is not sure of, so that errors keep their reasons.
 */
class CandumpQuickScanTest {
  /** The full reading's fields of a line, as one text; null where it refuses the line. */
  private static String fullReading(String text) {
    CandumpLine fields = CandumpLine.parse(text);
    if (fields == null) return null;
    try {
      CanFrame frame = CanFrame.parse(fields.frameText());
      return text.substring(1, text.indexOf(')')) + " " + fields.time() + " "
          + fields.interfaceName() + " " + frame;
    } catch (UsageException e) {
      return null;
    }
  }

  private static String quickReading(CandumpQuickScan.Line line) {
    return line.timeText() + " " + line.time() + " " + line.interfaceName() + " " + line.frame();
  }

  @ParameterizedTest
  @ValueSource(strings = {"(1700000000.000100) can0 123#0102", "(1.5) vcan0 7FF#",
                   "(000000000001.123456789) can1 18FF50E5#1122334455667788",
                   "(0.1)\tcan0\t123#aBcD", "(1700000000.000100) can0 123#0102 R",
                   "(1700000000.000100) can0  1fffffff#00\tt", "(1.0) can#1 123#00"})
  void
  everydayLinesAreScannedAsTheFullReadingReadsThem(String line) {
    CandumpQuickScan.Line quick = CandumpQuickScan.scan(line);
    assertNotNull(quick, line);
    assertEquals(fullReading(line), quickReading(quick));
  }

  @ParameterizedTest
  @ValueSource(
      strings = {"(1700000000.000100) can0 123#01.02", "(1.5) can0 123#R", "(1.5) can0 123##10102",
          "(1.5) can0 800#00", "(1.5) can0 20000000#00", "(1.5) can0 1234#00", "(1.5) can0 123#010",
          "(1.5) can0 123#010203040506070809", "(1.5) can0 123#0102 X", "(1.5) can0 123#0102 R R",
          "(1.5) can0 123#0102x", "(1.5)can0 123#00", "(1.) can0 123#00", "(.5) can0 123#00",
          "(1.1234567890) can0 123#00", "(1234567890123.5) can0 123#00", "1.5 can0 123#00",
          "(1.5) can0", "(1.5) can0 ١٢٣#00", "(1.5) can\u000B0 123#00", "(1.5) can0\u000B123#00",
          "(١.5) can0 123#00"})
  void
  linesItIsNotSureOfAreLeftToTheFullReading(String line) {
    assertNull(CandumpQuickScan.scan(line), line);
  }
}
