package com.tessivar.bms.can.dbc;

/** A value that cannot be put into a frame: unknown name or label, outside the range, too wide. */
public final class SignalEncodingException extends Exception {
  private static final long serialVersionUID = 1L;

  public SignalEncodingException(String reason) {
    super(reason);
  }
}
