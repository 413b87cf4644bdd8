package com.tessivar.bms.can.tool.signals;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.SignalEncodingException;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A message named on the command line with {@code SIGNAL=VALUE} arguments, encoded into the frame
 * to send. A value is a physical value or one of the signal's labels; a signal not given takes its
 * start value. The library's encoder judges names and values, and its reason is the user's.
 */
public final class SignalAssignments {
  /** A received or sent frame of this tool has at most 8 bytes (no CAN FD). */
  private static final int MAX_FRAME_LENGTH = 8;

  private SignalAssignments() {}

  /**
   * The frame of {@code messageName} with {@code assignments} ({@code SIGNAL=VALUE}, or {@code
   * MESSAGE.SIGNAL=VALUE} naming the same message) at the database's length.
   */
  public static CanFrame encode(CanDatabase database, String messageName, List<String> assignments)
      throws UsageException {
    CanMessage message = SignalReference.message(database, "send", messageName);
    if (message.length() > MAX_FRAME_LENGTH) {
      throw new UsageException("send " + messageName + ": the message has " + message.length()
          + " bytes; a classic CAN frame carries at most 8");
    }
    Map<String, Object> values = new LinkedHashMap<>();
    for (String assignment : assignments) {
      int equals = assignment.indexOf('=');
      if (equals <= 0) {
        throw new UsageException("send " + messageName + ": bad signal value '" + assignment
            + "': give SIGNAL=VALUE, e.g. ContactorState=Closed or StateOfCharge=78.5");
      }
      String name = signalName(message, assignment, assignment.substring(0, equals));
      // The encoder would keep one of the two silently.
      if (values.put(name, assignment.substring(equals + 1)) != null) {
        throw new UsageException("send " + messageName + ": signal " + name + " is given twice");
      }
    }
    try {
      return new CanFrame(message.id(), message.isExtended(), message.encode(values));
    } catch (SignalEncodingException e) {
      throw new UsageException("send " + messageName + ": " + e.getMessage());
    }
  }

  /** The plain signal name of {@code name}, which may carry this message's name in front. */
  private static String signalName(CanMessage message, String assignment, String name)
      throws UsageException {
    int dot = name.indexOf('.');
    if (dot < 0) return name;
    String messagePart = name.substring(0, dot);
    if (!messagePart.equals(message.name())) {
      throw new UsageException("send " + message.name() + ": '" + assignment + "' names message "
          + messagePart + ", not " + message.name() + "; give SIGNAL=VALUE of " + message.name());
    }
    return name.substring(dot + 1);
  }
}
