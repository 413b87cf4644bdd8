package com.tessivar.bms.can.tool.simulate;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.tool.UsageException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Which multiplexer values a message is sent with, in turn. */
class MultiplexerPagesTest {
  /** Nested switches: Page 1 selects Group, Group 2-3 selects Code, Page 2 selects Serial. */
  private static final String NESTED = "SG_ Page M : 0|4@1+ (1,0) [0|0] \"\" N\\n"
      + " SG_ Group m1M : 4|4@1+ (1,0) [0|0] \"\" N\\n"
      + " SG_ Code m2 : 8|16@1+ (1,0) [0|0] \"\" N\\n"
      + " SG_ Serial m2 : 24|16@1+ (1,0) [0|0] \"\" N\\n"
      + "SG_MUL_VAL_ 1 Code Group 2-3;\\nSG_MUL_VAL_ 1 Group Page 1-1;\\n";

  /** Message M of a database holding only it; {@code \n} in {@code signals} breaks lines. */
  static CanMessage message(String signals) throws Exception {
    return CanDatabase.parse("BU_: N\nBO_ 1 M: 8 N\n " + signals.replace("\\n", "\n"), "m.dbc")
        .message("M");
  }

  private static List<String> pages(CanMessage message, Map<String, Long> chosen)
      throws UsageException {
    List<String> pages = new ArrayList<>();
    Map<CanSignal, Long> switches = new HashMap<>();
    chosen.forEach((name, value) -> switches.put(message.signal(name), value));
    for (MultiplexerPage page : MultiplexerPages.of(message, switches)) {
      pages.add(page.describe());
    }
    return pages;
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiterString = " => ", quoteCharacter = '`',
      value =
          {// case => signals (\n breaks lines) => the pages in turn, | between them
              "no multiplexing => SG_ A : 0|8@1+ (1,0) [0|0] \"\" N => ``",
              "simple: ascending, gaps kept => SG_ S M : 0|8@1+ (1,0) [0|0] \"\" N\\n"
                  + " SG_ C m3 : 8|8@1+ (1,0) [0|0] \"\" N\\n SG_ A m0 : 8|8@1+ (1,0) [0|0] \"\" N\\n"
                  + " SG_ B m1 : 8|8@1+ (1,0) [0|0] \"\" N => S=0|S=1|S=3",
              "a switch selecting nothing keeps its start value"
                  + " => SG_ S M : 0|8@1+ (1,0) [0|0] \"\" N => ``",
              "ranges: each value once => SG_ S M : 0|8@1+ (1,0) [0|0] \"\" N\\n"
                  + " SG_ A m1 : 8|8@1+ (1,0) [0|0] \"\" N\\n SG_ B m2 : 16|8@1+ (1,0) [0|0] \"\" N\\n"
                  + "SG_MUL_VAL_ 1 A S 1-3, 5-5;\\nSG_MUL_VAL_ 1 B S 2-4; => S=1|S=2|S=3|S=4|S=5",
              "ranges: only what the switch's bits hold => SG_ S M : 0|2@1+ (1,0) [0|0] \"\" N\\n"
                  + " SG_ A m2 : 8|8@1+ (1,0) [0|0] \"\" N\\nSG_MUL_VAL_ 1 A S 2-1000; => S=2|S=3",
              "nested: depth first => " + NESTED + " => Page=1 Group=2|Page=1 Group=3|Page=2"})
  void
  pagesInTurn(String description, String signals, String expected) throws Exception {
    assertEquals(List.of(expected.split("\\|", -1)), pages(message(signals), Map.of()));
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiterString = " => ",
      value =
          {"an outer value keeps the inner ones under it => Page => 1 => Page=1 Group=2|Page=1 Group=3",
              "an inner value is kept under its outer one => Group => 3 => Page=1 Group=3|Page=2"})
  void
  aSwitchGivenAValueKeepsIt(String description, String chosen, long value, String expected)
      throws Exception {
    assertEquals(List.of(expected.split("\\|")), pages(message(NESTED), Map.of(chosen, value)));
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiterString = " => ",
      value = {"one wide range => SG_ S M : 0|16@1+ (1,0) [0|0] \"\" N\\n"
              + " SG_ A m0 : 16|8@1+ (1,0) [0|0] \"\" N\\nSG_MUL_VAL_ 1 A S 0-256;"
              + " => multiplexer S selects signals by more than 256 values",
          "ranges that add up => SG_ S M : 0|16@1+ (1,0) [0|0] \"\" N\\n"
              + " SG_ A m0 : 16|8@1+ (1,0) [0|0] \"\" N\\nSG_MUL_VAL_ 1 A S 0-200, 300-400;"
              + " => multiplexer S selects signals by more than 256 values",
          "switches that multiply => SG_ P M : 0|8@1+ (1,0) [0|0] \"\" N\\n"
              + " SG_ Q m0M : 8|8@1+ (1,0) [0|0] \"\" N\\n SG_ A m0 : 16|8@1+ (1,0) [0|0] \"\" N\\n"
              + "SG_MUL_VAL_ 1 Q P 0-20;\\nSG_MUL_VAL_ 1 A Q 0-20;"
              + " => its multiplexers combine into more than 256 different frames"})
  void
  tooManyToGoRoundAreRefusedWithAdvice(String description, String signals, String reason)
      throws Exception {
    CanMessage message = message(signals);
    String refused =
        assertThrows(UsageException.class, () -> pages(message, Map.of())).getMessage();
    assertTrue(refused.startsWith("message M: " + reason), refused);
    assertTrue(refused.contains("--set M."), refused);
  }
}
