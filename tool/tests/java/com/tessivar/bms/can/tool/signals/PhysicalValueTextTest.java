package com.tessivar.bms.can.tool.signals;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.StandardCharsets;
import java.util.Random;
import org.junit.jupiter.api.Test;

/** The short-decimal shortcuts, text and bytes, must give exactly what the general path gives. */
class PhysicalValueTextTest {
  @Test
  void theShortcutAgreesWithTheGeneralPath() {
    Random random = new Random(41);
    for (int i = 0; i < 200_000; i++) {
      double value;
      switch (i % 4) {
        case 0: // a short decimal, as scaled signals give
          value = random.nextInt(2_000_001) - 1_000_000;
          value /= Math.pow(10, random.nextInt(10));
          break;
        case 1: // raw times a factor, multiplied as doubles (not always the nearest decimal)
          value = (random.nextInt(65536) - 32768) * new double[] {0.1, 0.001, 0.05, 0.125}[i % 3];
          break;
        case 2: // any finite double
          do {
            value = Double.longBitsToDouble(random.nextLong());
          } while (Double.isNaN(value) || Double.isInfinite(value));
          break;
        default: // near the shortcut's limits
          value = (random.nextLong() % 2_000_000_000_000_000L) / Math.pow(10, random.nextInt(12));
          break;
      }
      String expected = value == 0 ? "0" : PhysicalValueText.slow(value);
      assertEquals(expected, PhysicalValueText.of(value), "for " + value);
      assertEquals(expected,
          new String(PhysicalValueText.asciiOf(value), StandardCharsets.US_ASCII), "for " + value);
      assertEquals(value, Double.parseDouble(expected), 0, expected);
    }
  }
}
