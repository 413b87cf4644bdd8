package com.tessivar.bms.can.tool.signals;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tessivar.bms.can.tool.bus.CanFrame;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** A received frame given its database length back: padding, filler cut, and what stays. */
class DatabaseLengthTest {
  @ParameterizedTest(name = "{0} -> {1}")
  @CsvSource(delimiter = '|',
      value =
          {
              // The receive record dropped trailing 0xFF bytes: they come back.
              "320#1103             | 320#1103FFFF",
              "320#                 | 320#FFFFFFFF",
              // A J1939 message from another source address, found by its PGN.
              "18FF50F3#10          | 18FF50F3#10FFFFFF",
              // --all-bytes: 0xFF past the length is filler; any other byte there is the frame's
              // own.
              "320#11036452FFFFFFFF | 320#11036452",
              "320#FFFFFFFFFFFFFFFF | 320#FFFFFFFF",
              "320#11036452FF00     | 320#11036452FF00",
              // A message longer than a classic frame is restored to 8 bytes, no more.
              "400#01               | 400#01FFFFFFFFFFFFFF",
              // Unknown frames stay as received.
              "123#01               | 123#01",
              "12345678#0102        | 12345678#0102",
          })
  void
  frameTakesItsMessagesLength(String received, String restored) throws Exception {
    CanFrame frame = CanFrame.parse(received);
    assertEquals(CanFrame.parse(restored),
        DatabaseLength.restore(
            frame, SignalFixture.database().findMessage(frame.id(), frame.extended())));
  }
}
