package com.tessivar.bms.can.tool.signals;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.Arrays;

/**
 * The receive record carries no length, so a received frame ends at its last byte that is not
 * 0xFF. For a message the database knows, its length is given back: the dropped 0xFF bytes are
 * often signals too ("not available" in J1939).
 */
public final class DatabaseLength {
  private static final byte NOT_AVAILABLE = (byte) 0xFF;

  private DatabaseLength() {}

  /** {@code frame} at its message's length, or unchanged when the database does not know it. */
  public static CanFrame restore(CanFrame frame, CanDatabase database) {
    CanMessage message = database.findMessage(frame.id(), frame.extended());
    byte[] data = frame.data();
    if (message == null || data.length >= message.length()) return frame;
    byte[] padded = Arrays.copyOf(data, message.length());
    Arrays.fill(padded, data.length, padded.length, NOT_AVAILABLE);
    return new CanFrame(frame.id(), frame.extended(), padded);
  }
}
