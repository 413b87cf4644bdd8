package com.tessivar.bms.can.tool.signals;

import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.Arrays;

/**
 * The receive record carries no length, so a received frame ends at its last byte that is not
 * 0xFF (or, with --all-bytes, has all eight). For a message the database knows, its length is
 * given back: the dropped 0xFF bytes are often signals too ("not available" in J1939), and 0xFF
 * bytes past that length are the record's filler.
 */
public final class DatabaseLength {
  private static final byte NOT_AVAILABLE = (byte) 0xFF;
  /** A received frame has at most 8 bytes, whatever length a CAN FD message in the file has. */
  private static final int MAX_RECEIVED_LENGTH = 8;

  private DatabaseLength() {}

  /**
   * {@code frame} at the length of {@code message}, the database's message for it (the caller
   * looks it up once, for this and for decoding), or unchanged when that is null. Bytes past that
   * length that are not 0xFF are kept: the frame really was longer than the file says.
   */
  public static CanFrame restore(CanFrame frame, CanMessage message) {
    if (message == null) return frame;
    byte[] data = frame.data();
    int length = data.length;
    while (length > message.length() && data[length - 1] == NOT_AVAILABLE) length--;
    int restored = Math.max(length, Math.min(message.length(), MAX_RECEIVED_LENGTH));
    if (restored == data.length) return frame;
    byte[] padded = Arrays.copyOf(data, restored);
    Arrays.fill(padded, Math.min(data.length, restored), restored, NOT_AVAILABLE);
    return new CanFrame(frame.id(), frame.extended(), padded);
  }
}
