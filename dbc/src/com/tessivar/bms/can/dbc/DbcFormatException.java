package com.tessivar.bms.can.dbc;

/**
 * A CAN database file that cannot be read. The message is always {@code FILE:LINE: reason}, so a
 * command can print it as it stands and an editor can jump to the line.
 */
public final class DbcFormatException extends Exception {
  private static final long serialVersionUID = 1L;

  private final String file;
  private final int line;
  private final String reason;

  public DbcFormatException(String file, int line, String reason) {
    super(file + ":" + line + ": " + reason);
    this.file = file;
    this.line = line;
    this.reason = reason;
  }

  /** The file name as it was given to the reader. */
  public String file() {
    return file;
  }

  /** The line, counted from 1, where the fault was found. */
  public int line() {
    return line;
  }

  /** What is wrong, without the file and line. */
  public String reason() {
    return reason;
  }
}
