package com.tessivar.bms.can.dbc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Each broken file names its line and what is wrong, and gives no database at all. */
class BrokenDatabaseTest {
  private static final String MESSAGE = "BO_ 1 M: 8 N\\n";

  @ParameterizedTest(name = "{1}")
  @CsvSource(delimiterString = "=>", quoteCharacter = '`', value = {
      // DBC text (\n is a line break) => FILE:LINE: reason
      MESSAGE + " SG_ S : 0|65@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S has 65 bits; a signal has 1 to 64",
      MESSAGE + " SG_ S : 0|0@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S has 0 bits; a signal has 1 to 64",
      MESSAGE + " SG_ S : 60|8@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S (Intel, start bit 60, 8 bits) needs 9 bytes; message M has 8",
      "BO_ 1 M: 2 N\\n SG_ S : 7|24@0+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S (Motorola, start bit 7, 24 bits) needs 3 bytes; message M has 2",
      "BO_ 1 M: 8 N\\n SG_ S : 56|16@0+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S (Motorola, start bit 56, 16 bits) needs 10 bytes; message M has 8",
      MESSAGE + " SG_ S : 0|8@1+ (1,0) [0|0] \"\" N\\n SG_ S : 8|8@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:3: message M already has a signal S (line 2)",
      MESSAGE + "\\nBO_ 1 Other: 8 N"
          + "=> b.dbc:3: message Other has identifier 1, already used by M at line 1",
      MESSAGE + "BO_ 2 M: 8 N"
          + "=> b.dbc:2: message name M is already used at line 1",
      "BO_ 2048 M: 8 N"
          + "=> b.dbc:1: message M has identifier 2048, too large for a standard (11-bit; set bit 31"
          + " for extended) frame",
      "BO_ 3758096384 M: 8 N"
          + "=> b.dbc:1: message M has identifier 3758096384, too large for an extended (29-bit) frame",
      "BO_ 1 M: 65 N"
          + "=> b.dbc:1: message M has length 65; a CAN frame holds at most 64 bytes",
      " SG_ S : 0|8@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:1: SG_ S does not follow a BO_ message",
      MESSAGE + " SG_ S : 0|8@2+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S: byte order must be @0 (Motorola) or @1 (Intel), not @2",
      MESSAGE + " SG_ S : 0|8@1 (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S: expected '+' (unsigned) or '-' (signed) after the byte order, found '('",
      MESSAGE + " SG_ S : 0|8@1+ (1e999,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S factor 1e999 is too large",
      MESSAGE + " SG_ S : 0|8@1+ (1,0) [0|0] \"\""
          + "=> b.dbc:2: signal S receiver: expected a name, found end of file",
      MESSAGE + " SG_ S x3 : 0|8@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S: 'x3' is not a multiplexer indicator (M, mN or mNM)",
      MESSAGE + " SG_ S m1 : 0|8@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:2: signal S of message M is multiplexed (m1) but the message has no"
          + " multiplexer switch (M)",
      MESSAGE + " SG_ A M : 0|4@1+ (1,0) [0|0] \"\" N\\n SG_ B M : 4|4@1+ (1,0) [0|0] \"\" N\\n"
          + " SG_ S m1 : 8|8@1+ (1,0) [0|0] \"\" N"
          + "=> b.dbc:4: signal S of message M is multiplexed (m1) but the message has 2 switches (M)"
          + " and no SG_MUL_VAL_ says which",
      MESSAGE + " SG_ A : 0|4@1+ (1,0) [0|0] \"\" N\\n SG_ S m1 : 8|8@1+ (1,0) [0|0] \"\" N\\n"
          + "SG_MUL_VAL_ 1 S A 1-1;"
          + "=> b.dbc:4: SG_MUL_VAL_: signal A of message M is not a multiplexer switch (M or mNM)",
      MESSAGE + " SG_ A M : 0|4@1+ (1,0) [0|0] \"\" N\\nSG_MUL_VAL_ 1 A Z 1-1;"
          + "=> b.dbc:3: SG_MUL_VAL_: message M has no signal Z",
      MESSAGE + " SG_ A M : 0|4@1+ (1,0) [0|0] \"\" N\\nSG_MUL_VAL_ 1 A A 3-1;"
          + "=> b.dbc:3: SG_MUL_VAL_: range 3-1 is empty",
      MESSAGE + " SG_ S : 0|16@1+ (1,0) [0|0] \"\" N\\nSIG_VALTYPE_ 1 S : 1;"
          + "=> b.dbc:3: signal S is declared float but has 16 bits, not 32",
      MESSAGE + " SG_ S : 0|64@1+ (1,0) [0|0] \"\" N\\nSIG_VALTYPE_ 1 S : 3;"
          + "=> b.dbc:3: SIG_VALTYPE_ of signal S must be 0, 1 (float) or 2 (double), not 3",
      MESSAGE + " SG_ S : 0|8@1+ (1,0) [0|0] \"\" N\\nVAL_ 1 T 0 \"Off\" ;"
          + "=> b.dbc:3: message M has no signal T",
      MESSAGE + "CM_ BO_ 5 \"first\\nsecond\";\\n"
          + "=> b.dbc:2: no message has identifier 5",
      MESSAGE + "CM_ \"first\\nsecond\";\\nCM_ BO_ 1 \"ok\";\\nBA_ \"GenMsgCycleTime\" BO_ 1 -5;"
          + "=> b.dbc:5: GenMsgCycleTime of message M is -5 ms; it must be 0 or more",
      MESSAGE + "CM_ \"never closed;"
          + "=> b.dbc:2: string not closed by '\"'",
      MESSAGE + "EV_ Ambient: 0 [0|0] \"\" 0 1 DUMMY Vector__XXX"
          + "=> b.dbc:2: EV_ is not ended by ';'",
      MESSAGE + "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"J1939PG\";\\n"
          + "BA_ \"VFrameFormat\" BO_ 1 2;"
          + "=> b.dbc:3: VFrameFormat 2 is not one of its 2 values",
      MESSAGE + "VAL_TABLE_ T 0 \"a\" ;\\nVAL_TABLE_ T 1 \"b\" ;"
          + "=> b.dbc:3: value table T is defined twice",
      MESSAGE + " SG_ S : 0|8@1+ (1,0) [0|0] \"\" N\\nVAL_ 1 S 99999999999999999999 \"big\" ;"
          + "=> b.dbc:3: VAL_ value 99999999999999999999 does not fit 64 bits",
      MESSAGE + "VAL_ Ambient 0 \"Cold\""
          + "=> b.dbc:2: VAL_ is not ended by ';'",
      MESSAGE + "VAL_"
          + "=> b.dbc:2: VAL_ is not ended by ';'",
      MESSAGE + "BU_: A A"
          + "=> b.dbc:2: node A is listed twice in BU_",
      "BO_ 1 M: 8 N $"
          + "=> b.dbc:1: unexpected character '$'",
      "42"
          + "=> b.dbc:1: expected a keyword, found '42'",
  })
  void reportsFileLineAndReason(String text, String expected) {
    DbcFormatException error = assertThrows(DbcFormatException.class,
        () -> CanDatabase.parse(text.replace("\\n", "\n"), "b.dbc"));
    assertEquals(expected.strip(), error.getMessage());
  }
}
