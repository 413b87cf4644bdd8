package com.tessivar.bms.can.tool.decode;

/**
 * CSV as RFC 4180 writes it: a field that holds a comma, a double quote, CR or LF is put in double
 * quotes, its quotes doubled; every other field as it is. Records end in CR LF.
 */
public final class CsvText {
  public static final String RECORD_END = "\r\n";

  private CsvText() {}

  /** {@code text} as one CSV field. */
  public static String field(String text) {
    if (!needsQuotes(text)) return text;
    StringBuilder quoted = new StringBuilder(text.length() + 8).append('"');
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      if (c == '"') quoted.append('"');
      quoted.append(c);
    }
    return quoted.append('"').toString();
  }

  private static boolean needsQuotes(String text) {
    for (int i = 0; i < text.length(); i++) {
      char c = text.charAt(i);
      if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
  }
}
