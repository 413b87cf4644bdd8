package com.tessivar.bms.can.tool;

/**
 * Checks of option values that picocli's own conversion does not make, reported as one-line
 * {@link UsageException}s that name the option.
 */
public final class Arguments {
  private Arguments() {}

  public static int checkRange(String option, int value, int min, int max) throws UsageException {
    if (value < min || value > max) {
      throw new UsageException(
          "bad " + option + " '" + value + "': give a whole number from " + min + " to " + max);
    }
    return value;
  }

  /** Seconds with up to 3 decimals, greater than 0, as milliseconds. */
  public static long parseSeconds(String option, String value) throws UsageException {
    if (value.matches("[0-9]{1,7}(\\.[0-9]{1,3})?")) {
      long millis = Math.round(Double.parseDouble(value) * 1000);
      if (millis > 0) return millis;
    }
    throw new UsageException(
        "bad " + option + " '" + value + "': give seconds greater than 0, e.g. 10 or 0.5");
  }
}
