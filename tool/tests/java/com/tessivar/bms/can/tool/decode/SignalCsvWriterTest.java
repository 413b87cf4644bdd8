package com.tessivar.bms.can.tool.decode;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.log.LoggedFrame;
import com.tessivar.bms.can.tool.signals.PhysicalValueText;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The CSV's fields and value texts, and what counts as a signal past a short frame's end (the
 * whole command on logs: check_decode.sh).
 */
class SignalCsvWriterTest {
  /** Raw values as Long.toString writes them, across the int and long paths. */
  @ParameterizedTest(name = "{0}")
  @CsvSource({"0", "7", "-1", "2147483646", "-2147483647", "2147483647", "-2147483648",
      "2147483648", "-9223372036854775808", "9223372036854775807"})
  void rawDigitsAreThoseOfLongToString(long value) {
    byte[] into = new byte[PhysicalValueText.SHORT_TEXT_ROOM];
    int length = SignalCsvWriter.digitsInto(value, into);
    assertEquals(Long.toString(value), new String(into, 0, length, StandardCharsets.US_ASCII));
  }

  @Test
  void fieldsAreQuotedOnlyWhereRfc4180WantsIt() {
    String[][] table = {
        {"plain", "plain"},
        {"", ""},
        {"kWh, net", "\"kWh, net\""},
        {"On \"boost\"", "\"On \"\"boost\"\"\""},
        {"\"", "\"\"\"\""},
        {"°C", "°C"},
        {" leading", " leading"},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""},
    };
    for (String[] row : table) assertEquals(row[1], CsvText.field(row[0]), row[0]);
  }

  /** The shortest plain decimal that reads back as the same double, through both of its paths. */
  @ParameterizedTest(name = "{0} -> {1}")
  @CsvSource(delimiter = '|', textBlock = """
      3.312                  | 3.312
      78.5                   | 78.5
      100.0                  | 100
      -52.5                  | -52.5
      -0.0                   | 0
      1.0E-4                 | 0.0001
      1.0E-7                 | 0.0000001
      1234567.0              | 1234567
      1.0E7                  | 10000000
      1.8446744073709552E19  | 18446744073709552000
      0.30000000000000004    | 0.30000000000000004
      123456.78901234567     | 123456.78901234567
      2.0E-3                 | 0.002
      NaN                    | NaN
      -Infinity              | -Infinity
      """)
  void physicalValuesArePlainShortestDecimals(double value, String text) {
    assertEquals(text, PhysicalValueText.of(value));
    if (!Double.isNaN(value)) assertEquals(value, Double.parseDouble(text), 0);
  }

  private static final String PAGED = """
      BO_ 1024 Paged: 5 ECU
       SG_ Page M : 0|8@1+ (1,0) [0|0] "" ECU
       SG_ Voltage m0 : 8|16@1+ (0.1,0) [0|0] "V" ECU
       SG_ Current m1 : 8|8@1- (1,0) [0|0] "A" ECU
       SG_ Flags m1 : 24|8@1+ (1,0) [0|0] "" ECU
       SG_ Always : 32|8@1+ (1,0) [0|0] "" ECU
      """;

  /**
   * A signal counts as past the end when the frame ends before it and its multiplexer is there and
   * selects it; one that another multiplexer value selects is simply absent, and one whose
   * multiplexer is itself cut off is covered by the multiplexer's own count.
   */
  @ParameterizedTest(name = "400#{0}")
  @CsvSource(delimiter = '|', textBlock = """
      ''          | 2 |
      01          | 3 | Page=1
      00E8        | 2 | Page=0
      01FF        | 2 | Page=1 Current=-1
      01FF002A    | 1 | Page=1 Current=-1 Flags=42
      00E803002A  | 0 | Page=0 Voltage=100 Always=42
      """)
  void signalsPastAShortFramesEndAreCounted(String data, long pastEnd, String rows)
      throws Exception {
    CanDatabase database = CanDatabase.parse(PAGED, "paged.dbc");
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    SignalCsvWriter writer = new SignalCsvWriter(database, out);
    CanFrame frame = CanFrame.parse("400#" + (data == null ? "" : data));
    writer.write(new LoggedFrame(7, "can0", "1.5", 0, frame), Path.of("a.log"));
    writer.flush();
    StringBuilder decoded = new StringBuilder();
    for (String record : out.toString(StandardCharsets.UTF_8).split("\r\n")) {
      if (record.isEmpty()) continue;
      String[] fields = record.split(",", -1);
      if (decoded.length() > 0) decoded.append(' ');
      decoded.append(fields[4]).append('=').append(fields[6]);
    }
    assertEquals(rows == null ? "" : rows, decoded.toString());
    assertEquals(pastEnd, writer.signalsPastEnd());
    assertEquals(0, writer.unknownFrames());
  }

  @Test
  void recordsCarryTheLogsTimeChannelAndIdentifierAndTheSkippedAreReported() throws Exception {
    CanDatabase database = CanDatabase.parse(
        PAGED + "BO_ 2147484672 Wide: 1 ECU\n SG_ W : 0|8@1+ (1,0) [0|0] \"\" ECU\n", "paged.dbc");
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    SignalCsvWriter writer = new SignalCsvWriter(database, out);
    writer.writeHeader();
    writer.write(new LoggedFrame(1, "can,1", "0.010100", 0, CanFrame.parse("00000400#05")),
        Path.of("a.log"));
    writer.write(new LoggedFrame(2, "1", "0.020", 0, CanFrame.parse("7FF#")), Path.of("a.log"));
    writer.write(new LoggedFrame(3, "1", "0.030", 0, CanFrame.parse("400#01")), Path.of("b.log"));
    writer.flush();
    assertEquals(SignalCsvWriter.HEADER + "\r\n"
            + "0.010100,\"can,1\",00000400,Wide,W,5,5,,\r\n"
            + "0.030,1,400,Paged,Page,1,1,,\r\n",
        out.toString(StandardCharsets.UTF_8));
    assertEquals(List.of("skipped 1 frame that the database does not know (the first: 7FF at"
                         + " a.log:2)",
                     "skipped 3 signals lying past the end of a frame shorter than its message"
                         + " (the first: Paged.Current at b.log:3)"),
        writer.skippedReport());
  }
}
