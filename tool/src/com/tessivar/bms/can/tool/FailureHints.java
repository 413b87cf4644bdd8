package com.tessivar.bms.can.tool;

/**
 * What to check after the library's common failures on a bench. The library's own text stays as
 * it is; the hint follows it.
 */
final class FailureHints {
  private FailureHints() {}

  /** The message with a hint appended where one helps, else unchanged. */
  static String withHint(String message) {
    if (message == null) return null;
    // CANlib's text here is that of status 0 ("No error"), whatever the open really answered.
    if (message.startsWith("Cannot open CAN channel")) {
      return message + "; check the channel number and that the interface is plugged in and its"
          + " driver loaded (the virtual CANlib has channels 0 and 1 unless"
          + " VIRTUAL_CANLIB_CHANNELS says otherwise)";
    }
    // The usual cause on a test bench: nobody else on the bus, so nobody acknowledges.
    if (message.contains("Cannot write sync")) {
      return message + "; is another node on the bus to acknowledge it?";
    }
    return message;
  }
}
