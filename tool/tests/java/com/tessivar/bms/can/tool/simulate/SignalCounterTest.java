package com.tessivar.bms.can.tool.simulate;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.tool.UsageException;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** A counter's values from its first frame on: one raw step each, wrapping at its range. */
class SignalCounterTest {
  private static CanSignal signal(String layout) throws Exception {
    return MultiplexerPagesTest.message("SG_ C : " + layout + " \"\" N").signal("C");
  }

  @ParameterizedTest(name = "{0} from {1}")
  @CsvSource(delimiterString = " => ",
      value =
          {// layout => the first frame's raw value => the raw values of the first frames
              "4|4@1+ (1,0) [0|15] => 0 => 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0 1",
              "0|8@1+ (1,0) [0|0] => 254 => 254 255 0 1", "0|8@1+ (1,0) [2|5] => 0 => 2 3 4 5 2",
              "0|8@1+ (1,0) [2|5] => 4 => 4 5 2", "0|4@1- (1,0) [0|0] => 6 => 6 7 -8 -7",
              "0|8@1- (1,0) [-2|1] => 0 => 0 1 -2 -1 0", "0|8@1+ (0.5,0) [0|2] => 0 => 0 1 2 3 4 0",
              "0|8@1+ (-1,0) [-3|0] => 0 => 0 1 2 3 0", "0|8@1+ (1,-40) [-40|-38] => 0 => 0 1 2 0",
              "0|8@1+ (0.1,0) [0.05|0.35] => 0 => 1 2 3 1", "0|3@1+ (1,0) [0|100] => 6 => 6 7 0",
              "0|64@1+ (1,0) [0|0] => -2 => -2 -1 0 1"})
  void
  countsAndWraps(String layout, long start, String expected) throws Exception {
    SignalCounter counter = SignalCounter.of(signal(layout), "M.C");
    List<Long> values = new ArrayList<>();
    for (String ignored : expected.split(" ")) values.add(counter.next(start));
    List<Long> wanted = new ArrayList<>();
    for (String value : expected.split(" ")) wanted.add(Long.parseLong(value));
    assertEquals(wanted, values);
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiterString = " => ",
      value =
          {"0|8@1+ (1,0) [0.2|0.8] => --counter M.C: no raw value of its 8 bits lies in its range"
                  + " [0.2|0.8]",
              "0|32@1+ (1,0) [0|0] FLOAT => --counter M.C: a float signal does not count; give an"
                  + " integer signal"})
  void
  whatCannotCountIsRefused(String layout, String reason) throws Exception {
    CanSignal signal = layout.endsWith(" FLOAT")
        ? MultiplexerPagesTest
              .message("SG_ C : " + layout.replace(" FLOAT", "") + " \"\" N\\n"
                  + "SIG_VALTYPE_ 1 C : 1;")
              .signal("C")
        : signal(layout);
    assertEquals(reason,
        assertThrows(UsageException.class, () -> SignalCounter.of(signal, "M.C")).getMessage());
  }
}
