package com.tessivar.bms.can.dbc;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.HexFormat;
import java.util.Random;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.api.Test;

/** Where a signal's bits lie in the frame, and what its raw bits mean. */
class SignalLayoutTest {
  private static CanSignal signal(String layout) throws DbcFormatException {
    return signal(layout, "");
  }

  /** One signal in a 8-byte message: {@code layout} is the SG_ text after the colon. */
  private static CanSignal signal(String layout, String valueType) throws DbcFormatException {
    String text = "BO_ 1 M: 8 N\n SG_ S : " + layout + " \"\" N\n"
        + (valueType.isEmpty() ? "" : "SIG_VALTYPE_ 1 S : " + valueType + ";\n");
    return CanDatabase.parse(text, "t.dbc").message("M").signal("S");
  }

  @ParameterizedTest(name = "{0} of {1}")
  @CsvSource(delimiter = ';', value = {
      // layout;                          data;              raw (unsigned text); physical
      "4|12@1+ (1,0) [0|0];               1234567890ABCDEF;  833;                 833",
      "7|16@0+ (1,0) [0|0];               1234567890ABCDEF;  4660;                4660",
      "3|12@0+ (1,0) [0|0];               1234567890ABCDEF;  564;                 564",
      "12|4@0+ (1,0) [0|0];               1234567890ABCDEF;  10;                  10",
      "5|20@0+ (1,0) [0|0];               1234567890ABCDEF;  298261;              298261",
      "63|1@1+ (1,0) [0|0];               0000000000000080;  1;                   1",
      "56|1@0+ (1,0) [0|0];               0000000000000001;  1;                   1",
      "56|1@0+ (1,0) [0|0];               00000000000000FE;  0;                   0",
      "0|64@1+ (1,0) [0|0];               FFFFFFFFFFFFFFFF;  18446744073709551615; 18446744073709551615",
      "7|64@0+ (1,0) [0|0];               8000000000000001;  9223372036854775809; 9223372036854775809",
      "0|64@1- (1,0) [0|0];               FEFFFFFFFFFFFFFF;  -2;                  -2",
      "0|12@1- (-0.5,10) [0|0];           FF0F000000000000;  -1;                  10.5",
      "0|12@1- (-0.5,10) [0|0];           0008000000000000;  -2048;               1034",
      "15|8@0- (2,0) [0|0];               0080000000000000;  -128;                -256",
      "3|12@0- (-1,0) [0|0];              F834000000000000;  -1996;               1996",
  })
  void readsIntegerSignals(String layout, String data, String raw, double physical)
      throws DbcFormatException {
    CanSignal signal = signal(layout);
    long bits = signal.extractRaw(HexFormat.of().parseHex(data), 0);
    assertEquals(raw, signal.rawText(bits));
    assertEquals(physical, signal.toPhysical(bits), Math.ulp(physical));
  }

  /**
   * The physical value is the double nearest to the exact decimal raw * factor + offset, so it
   * prints as the file's decimals suggest (3312 * 0.001 multiplied as doubles is 3.3120000000000003).
   */
  @ParameterizedTest(name = "{0} of raw {1}")
  @CsvSource(delimiter = ';', value = {
      // layout;                          raw;                  physical as text
      "0|16@1+ (0.001,0) [0|0];           3312;                 3.312",
      "0|16@1+ (0.1,0) [0|0];             3;                    0.3",
      "0|16@1- (0.1,0) [0|0];             -125;                 -12.5",
      "0|16@1+ (0.01,-40.07) [0|0];       5296;                 12.89",
      "0|8@1+ (1,-40) [0|0];              65;                   25",
      "0|16@1+ (1E-3,0.5) [0|0];          7;                    0.507",
      "0|16@1+ (0.125,0) [0|0];           9;                    1.125",
      "0|64@1- (0.1,0) [0|0];             -9007199254740992;    -900719925474099.2",
      // Beyond 2^53 the exact sum does not fit a double: the product of doubles, still close.
      "0|64@1- (0.1,0) [0|0];             9223372036854775807;  922337203685477580.8",
      "0|64@1+ (0.001,0) [0|0];           -1;                   18446744073709551.615",
  })
  void givesTheDoubleNearestToTheExactDecimalValue(String layout, long raw, String physical)
      throws DbcFormatException {
    double expected = new java.math.BigDecimal(physical).doubleValue();
    double actual = signal(layout).toPhysical(raw);
    if (Math.abs(raw) < (1L << 53) && raw != Long.MIN_VALUE) {
      assertEquals(expected, actual);
    } else {
      assertEquals(expected, actual, Math.ulp(expected) * 2);
    }
  }

  @Test
  void readsIeeeFloatAndDouble() throws DbcFormatException {
    CanSignal single = signal("0|32@1- (2,1) [0|0]", "1");
    assertEquals(SignalValueType.FLOAT, single.valueType());
    long bits = single.extractRaw(HexFormat.of().parseHex("0000C03F00000000"), 0);
    assertEquals(4.0, single.toPhysical(bits));
    assertEquals("1.5", single.rawText(bits));

    CanSignal wide = signal("7|64@0- (1,0) [0|0]", "2");
    bits = wide.extractRaw(HexFormat.of().parseHex("C002000000000000"), 0);
    assertEquals(-2.25, wide.toPhysical(bits));
    assertEquals(-2.25, Double.parseDouble(wide.rawText(bits)));
  }

  /**
   * Bit by bit, the way the DBC numbering defines it: an Intel signal climbs from its start bit; a
   * Motorola one starts at its most significant bit and walks down each byte, then on to the next.
   */
  private static long referenceRaw(byte[] data, int start, int length, boolean motorola) {
    long value = 0;
    int position = start;
    for (int i = 0; i < length; i++) {
      int bit = (data[position / 8] >> (position % 8)) & 1;
      if (motorola) {
        value = (value << 1) | bit;
        position = position % 8 == 0 ? position + 15 : position - 1;
      } else {
        value |= (long) bit << i;
        position++;
      }
    }
    return value;
  }

  @Test
  void everyLayoutAgreesWithBitByBitReadingAndWritesOnlyItsOwnBits() throws DbcFormatException {
    Random random = new Random(20261213);
    for (int round = 0; round < 3000; round++) {
      boolean motorola = random.nextBoolean();
      int length = 1 + random.nextInt(64);
      int start;
      if (motorola) {
        // A start bit whose signal still ends inside 8 bytes.
        do {
          start = random.nextInt(64);
        } while (CanSignal.computeEndByte(start, length, ByteOrder.MOTOROLA) > 8);
      } else {
        start = random.nextInt(64 - length + 1);
      }
      CanSignal signal = signal(start + "|" + length + (motorola ? "@0+" : "@1+") + " (1,0) [0|0]");
      byte[] data = new byte[8];
      random.nextBytes(data);
      long raw = signal.extractRaw(data, 0);
      String where = start + "|" + length + (motorola ? "@0" : "@1");
      assertEquals(referenceRaw(data, start, length, motorola), raw, where);

      byte[] rewritten = data.clone();
      signal.insertRaw(rewritten, 0, raw);
      assertArrayEquals(data, rewritten, where + " rewriting its own value changed the frame");

      long other = random.nextLong() & (length == 64 ? -1L : (1L << length) - 1);
      signal.insertRaw(rewritten, 0, other);
      assertEquals(other, referenceRaw(rewritten, start, length, motorola), where);
      byte[] ones = new byte[8];
      signal.insertRaw(ones, 0, -1L);
      for (int i = 0; i < 8; i++) {
        // Bits outside the signal keep the frame's value.
        int outside = ~ones[i] & 0xFF;
        assertEquals(data[i] & outside, rewritten[i] & outside, where + " byte " + i);
      }
    }
  }
}
