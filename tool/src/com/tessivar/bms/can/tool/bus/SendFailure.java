package com.tessivar.bms.can.tool.bus;

/** What the library's message about a failed send says happened. */
public final class SendFailure {
  private SendFailure() {}

  /**
   * The frame was handed to CANlib but no node acknowledged it in time: CANlib keeps it and sends
   * it once a node comes on the bus. Anything else about the send failed outright.
   */
  public static boolean isUnacknowledged(String message) {
    return message != null && message.contains("Cannot write sync");
  }
}
