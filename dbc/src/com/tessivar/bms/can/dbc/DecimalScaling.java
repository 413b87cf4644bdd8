package com.tessivar.bms.can.dbc;

import java.math.BigDecimal;

/**
 * A signal's factor and offset as the decimals the file writes, for physical values that are the
 * double nearest to the exact result: raw 3312 with factor 0.001 is 3.312, where the product of
 * doubles gives 3.3120000000000003. Both become integers over one power of ten, so a value is one
 * exact integer sum and one correctly rounded division. Where that does not fit (very long
 * decimals, huge raw values) {@link #exactOrNaN} gives NaN and the caller multiplies doubles.
 */
final class DecimalScaling {
  /** Integers up to 2^53 are exact doubles. */
  private static final long EXACT_LIMIT = 1L << 53;
  private static final double PRODUCT_LIMIT = 0x1p62;
  /** Powers of ten up to 10^22 are exact doubles. */
  private static final int MAX_EXACT_POWER = 22;
  static final DecimalScaling NONE = new DecimalScaling(0, 0, 0);

  private final long factorUnits;
  private final long offsetUnits;
  /** 10^scale; 0 when the factor and offset have no exact form here. */
  private final double divisor;

  private DecimalScaling(long factorUnits, long offsetUnits, double divisor) {
    this.factorUnits = factorUnits;
    this.offsetUnits = offsetUnits;
    this.divisor = divisor;
  }

  /** From the factor's and offset's text as written; NONE where no exact form fits. */
  static DecimalScaling of(String factorText, String offsetText) {
    BigDecimal factor;
    BigDecimal offset;
    try {
      factor = new BigDecimal(factorText);
      offset = new BigDecimal(offsetText);
    } catch (NumberFormatException e) {
      return NONE;
    }
    int scale = Math.max(0, Math.max(factor.stripTrailingZeros().scale(),
                                offset.stripTrailingZeros().scale()));
    if (scale > MAX_EXACT_POWER) return NONE;
    BigDecimal factorScaled = factor.movePointRight(scale);
    BigDecimal offsetScaled = offset.movePointRight(scale);
    if (!fitsExactly(factorScaled) || !fitsExactly(offsetScaled)) return NONE;
    return new DecimalScaling(factorScaled.longValueExact(), offsetScaled.longValueExact(),
        Math.pow(10, scale));
  }

  private static boolean fitsExactly(BigDecimal integer) {
    return integer.signum() == 0
        || (integer.stripTrailingZeros().scale() <= 0
            && integer.abs().compareTo(BigDecimal.valueOf(EXACT_LIMIT)) <= 0);
  }

  /** raw * factor + offset, correctly rounded; NaN when the exact sum does not fit. */
  double exactOrNaN(long raw) {
    if (divisor == 0 || raw > EXACT_LIMIT || raw < -EXACT_LIMIT) return Double.NaN;
    // Both factors are at most 2^53: a product estimated below 2^62 is a long, and adding an
    // offset of at most 2^53 cannot overflow it.
    if (Math.abs((double) raw * factorUnits) > PRODUCT_LIMIT) return Double.NaN;
    long sum = raw * factorUnits + offsetUnits;
    if (sum > EXACT_LIMIT || sum < -EXACT_LIMIT) return Double.NaN;
    return sum / divisor;
  }
}
