package com.tessivar.bms.can.tool.plot;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/** The per-pixel reduction keeps every extreme, in order, in memory bounded by the columns. */
class PixelColumnsTest {
  @Test
  void aSingleSamplePeakInAMillionSamplesSurvives() {
    int samples = 1_000_000;
    int peakAt = 654_321;
    PixelColumns columns = new PixelColumns(0, (samples - 1) * 1_000_000L, 1200);
    for (int i = 0; i < samples; i++) {
      // A slow ramp with noise, and one sample far above and one far below it.
      double value = 3.3 + i * 1e-7 + ((i * 7919) % 11) * 1e-3;
      if (i == peakAt) value = 4.9;
      if (i == peakAt + 200_000) value = -1.5;
      columns.add(i * 1_000_000L, value);
    }
    double[][] points = columns.points();
    assertEquals(samples, columns.samples());
    assertEquals(2 * 1200, points[0].length, "a minimum and a maximum in every column");
    double highest = Double.NEGATIVE_INFINITY;
    double lowest = Double.POSITIVE_INFINITY;
    double highestAt = 0;
    for (int i = 0; i < points[1].length; i++) {
      if (points[1][i] > highest) {
        highest = points[1][i];
        highestAt = points[0][i];
      }
      lowest = Math.min(lowest, points[1][i]);
    }
    assertEquals(4.9, highest);
    assertEquals(-1.5, lowest);
    // Drawn within a column's width (of 832.5 s / 1200) of where it happened.
    assertEquals(peakAt * 1e-3, highestAt, 832.5 / 1200);
  }

  @Test
  void eachColumnGivesItsMinimumAndMaximumInTheOrderTheyCame() {
    PixelColumns columns = new PixelColumns(0, 3_999_999_999L, 4);
    // Column 0: a maximum after the minimum; column 1: the other way round; column 2 empty;
    // column 3 one value; NaN and infinities are passed over.
    columns.add(0, 5);
    columns.add(100, 1);
    columns.add(200, 9);
    columns.add(1_000_000_000L, 9);
    columns.add(1_500_000_000L, 2);
    columns.add(1_600_000_000L, Double.NaN);
    columns.add(3_999_999_999L, 7);
    columns.add(3_999_999_999L, Double.POSITIVE_INFINITY);
    double[][] points = columns.points();
    assertArrayEquals(new double[] {1, 9, 9, 2, 7}, points[1]);
    assertArrayEquals(new double[] {0.5, 0.5, 1.5, 1.5, 3.5}, points[0], 1e-6);
    assertEquals(6, columns.samples());
  }

  @Test
  void aLogOfOneInstantAndTimesOutsideTheSpanStayInTheColumns() {
    PixelColumns columns = new PixelColumns(5_000_000_000L, 5_000_000_000L, 100);
    columns.add(5_000_000_000L, 1);
    columns.add(4_000_000_000L, 3);
    columns.add(6_000_000_000L, 2);
    // Before the span: the first column; after it: the last.
    double[][] points = columns.points();
    assertArrayEquals(new double[] {1, 3, 2}, points[1]);
  }
}
