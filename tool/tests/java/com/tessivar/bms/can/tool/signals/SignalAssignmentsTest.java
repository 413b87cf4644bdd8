package com.tessivar.bms.can.tool.signals;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** send --dbc's MESSAGE SIGNAL=VALUE arguments: the frame encoded, or the reason it is not. */
class SignalAssignmentsTest {
  private static CanFrame encode(String arguments) throws Exception {
    List<String> words = Arrays.asList(arguments.split(" "));
    return SignalAssignments.encode(
        SignalFixture.database(), words.get(0), words.subList(1, words.size()));
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|',
      value =
          {
              // A label and a physical value; Counter takes its start value 7.
              "State Contactor=Closed Charge=78.5 | 320#11030072",
              "State State.Contactor=Welded       | 320#00000073",
              "State Charge=1e1 Counter=0         | 320#64000000",
              "State Charge=0.06 Counter=15       | 320#010000F0",
              // Not given: raw 0, so the multiplexer selects CellA.
              "Cells                              | 301#000000",
              "Cells Module=1 CellB=3.3           | 301#01E40C",
              "Pack Current=-0.1 Voltage=400      | 18FF50E5#409CFFFF",
          })
  void
  encodesTheMessageAtItsLength(String arguments, String frame) throws Exception {
    assertEquals(CanFrame.parse(frame), encode(arguments));
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiterString = " => ",
      value =
          {
              "Stat Charge=1           => send Stat: no message Stat in the database",
              "State Charge            => send State: bad signal value 'Charge': give SIGNAL=VALUE, e.g."
                  + " ContactorState=Closed or StateOfCharge=78.5",
              "State =5                => send State: bad signal value '=5': give SIGNAL=VALUE, e.g."
                  + " ContactorState=Closed or StateOfCharge=78.5",
              "State Charge=1 Charge=2 => send State: signal Charge is given twice",
              "State Cells.Module=1    => send State: 'Cells.Module=1' names message Cells, not State;"
                  + " give SIGNAL=VALUE of State",
              "Wide Far=1              => send Wide: the message has 12 bytes; a classic CAN frame carries"
                  + " at most 8",
              // The library's reasons.
              "State Foo=1             => send State: message State has no signal Foo",
              "State Contactor=Shut    => send State: signal Contactor: 'Shut' is neither a number nor one of"
                  + " its labels [Open, Precharge, Closed, Welded, Fault]",
              "State Charge=           => send State: signal Charge: '' is neither a number nor one of its"
                  + " labels []",
              "State Charge=100.1      => send State: signal Charge: 100.1 is outside its range [0.0|100.0]",
              "State Counter=16        => send State: signal Counter: raw value 16 for 16.0 does not fit 4"
                  + " unsigned bits",
              "Cells CellB=3.3         => send Cells: signal CellB is not sent when Module is 0",
          })
  void
  refusesWithTheReason(String arguments, String reason) {
    assertEquals(reason, assertThrows(UsageException.class, () -> encode(arguments)).getMessage());
  }
}
