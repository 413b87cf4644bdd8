package com.tessivar.bms.can.tool.plot;

/**
 * One signal's samples reduced to what a chart of {@code columns} pixel columns can show: per
 * column the minimum and the maximum, in the order they came. However long the log, memory stays
 * at two values a column, and a peak of a single sample still reaches its column's line.
 */
public final class PixelColumns {
  private final long startNanos;
  private final double nanosPerColumn;
  private final int columns;
  private final double[] minimum;
  private final double[] maximum;
  private final boolean[] minimumLast;
  private final boolean[] filled;
  private long samples;

  /** Columns that split {@code startNanos..endNanos} (both included) evenly. */
  public PixelColumns(long startNanos, long endNanos, int columns) {
    if (columns < 1 || endNanos < startNanos) {
      throw new IllegalArgumentException("no columns for " + startNanos + ".." + endNanos);
    }
    this.startNanos = startNanos;
    this.columns = columns;
    // The span counts its last nanosecond too, so endNanos falls inside the last column.
    this.nanosPerColumn = ((double) (endNanos - startNanos) + 1) / columns;
    minimum = new double[columns];
    maximum = new double[columns];
    minimumLast = new boolean[columns];
    filled = new boolean[columns];
  }

  /** Takes one sample; a time outside the columns' span goes to the nearest column. */
  public void add(long timeNanos, double value) {
    if (Double.isNaN(value) || Double.isInfinite(value)) return;
    int column = columnOf(timeNanos);
    samples++;
    if (!filled[column]) {
      filled[column] = true;
      minimum[column] = value;
      maximum[column] = value;
      return;
    }
    if (value < minimum[column]) {
      minimum[column] = value;
      minimumLast[column] = true;
    } else if (value > maximum[column]) {
      maximum[column] = value;
      minimumLast[column] = false;
    }
  }

  /** How many samples were taken (NaN and infinite ones are not). */
  public long samples() { return samples; }

  /**
   * The line to draw: for each column that has samples, its middle time in seconds (on the
   * samples' clock) with the minimum and the maximum in the order they came (one point where they
   * are equal). Row 0 holds the times, row 1 the values.
   */
  public double[][] points() {
    int count = 0;
    for (int column = 0; column < columns; column++) {
      if (filled[column]) count += minimum[column] == maximum[column] ? 1 : 2;
    }
    double[][] points = new double[2][count];
    int at = 0;
    for (int column = 0; column < columns; column++) {
      if (!filled[column]) continue;
      double seconds = (startNanos + (column + 0.5) * nanosPerColumn) / 1e9;
      double first = minimumLast[column] ? maximum[column] : minimum[column];
      double second = minimumLast[column] ? minimum[column] : maximum[column];
      points[0][at] = seconds;
      points[1][at++] = first;
      if (first != second) {
        points[0][at] = seconds;
        points[1][at++] = second;
      }
    }
    return points;
  }

  private int columnOf(long timeNanos) {
    double column = (timeNanos - startNanos) / nanosPerColumn;
    if (column < 0) return 0;
    return (int) Math.min(columns - 1, column);
  }
}
