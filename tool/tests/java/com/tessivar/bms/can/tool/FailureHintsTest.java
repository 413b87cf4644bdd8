package com.tessivar.bms.can.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import com.tessivar.bms.can.kvaser.VelmoraNatives.Canlib;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The hint after a failure speaks of the CANlib the tool runs on, and of nothing else. */
class FailureHintsTest {
  private static final String NOT_OPENED = "Cannot open CAN channel 3: No error";
  private static final String UNSET = "<unset>";
  private static final String MAKE_VCAN = "make a virtual one with 'sudo modprobe vcan && sudo ip"
      + " link add dev vcan0 type vcan && sudo ip link set up vcan0'";
  private static final String LISTING =
      "'ip -details link show type can' lists them, 'type vcan' the virtual ones";
  private static final String NAMING =
      "VELMORA_SOCKETCAN_INTERFACES (e.g. can0,vcan0) names the interfaces to use, in its order";

  private static Map<String, String> environment(String name, String value) {
    Map<String, String> environment = new HashMap<>();
    if (!value.equals(UNSET)) environment.put(name, value);
    return environment;
  }

  @ParameterizedTest(name = "[{index}] VIRTUAL_CANLIB_CHANNELS={0}")
  @CsvSource(delimiter = '|',
      value = {
          "<unset> | the virtual CANlib has channels 0 and 1 unless VIRTUAL_CANLIB_CHANNELS says otherwise",
          "''      | the virtual CANlib has channels 0 and 1 unless VIRTUAL_CANLIB_CHANNELS says otherwise",
          "4       | the virtual CANlib has as many channels as VIRTUAL_CANLIB_CHANNELS=4 says, numbered from 0 (a count from 1 to 64; any other value gives 2)",
      })
  void
  virtualSpeaksOfItsChannelCount(String channels, String hint) {
    assertEquals(NOT_OPENED + "; " + hint,
        FailureHints.withHint(NOT_OPENED, Canlib.VIRTUAL,
            environment("VIRTUAL_CANLIB_CHANNELS", channels),
            () -> { throw new AssertionError("the virtual CANlib has no network interfaces"); }));
  }

  // Interfaces: the machine's CAN interfaces in index order, comma-separated ('' for none).
  @ParameterizedTest(name = "[{index}] VELMORA_SOCKETCAN_INTERFACES={0}, interfaces ''{1}''")
  @CsvSource(delimiter = '|',
      value = {
          "<unset>     | ''          | the SocketCAN CANlib found no CAN interface, so it has no channels (" + LISTING + "); " + MAKE_VCAN + "; " + NAMING,
          "<unset>     | vcan0,can0  | the SocketCAN CANlib's channels are this machine's CAN interfaces in index order: channel 0 vcan0, channel 1 can0 (" + LISTING + "); " + NAMING,
          "can1,vcan0  | ''          | the SocketCAN CANlib's channels are the interfaces VELMORA_SOCKETCAN_INTERFACES='can1,vcan0' names, in its order, each of which must be a CAN interface; this machine has none (" + LISTING + "); " + MAKE_VCAN,
          "can1        | vcan0,can0  | the SocketCAN CANlib's channels are the interfaces VELMORA_SOCKETCAN_INTERFACES='can1' names, in its order, each of which must be a CAN interface; this machine has vcan0, can0",
          // Set but empty is a list too, and a malformed one: the CANlib then has no channels.
          "''          | can0        | the SocketCAN CANlib's channels are the interfaces VELMORA_SOCKETCAN_INTERFACES='' names, in its order, each of which must be a CAN interface; this machine has can0",
      })
  void
  socketCanSpeaksOfTheInterfacesItFindsAndHowToMakeOne(
      String listed, String interfaces, String hint) {
    List<String> found = interfaces.isEmpty() ? List.of() : Arrays.asList(interfaces.split(","));
    assertEquals(NOT_OPENED + "; " + hint,
        FailureHints.withHint(NOT_OPENED, Canlib.SOCKETCAN,
            environment("VELMORA_SOCKETCAN_INTERFACES", listed), () -> found));
  }

  @Test
  void systemSpeaksOfTheInterfaceAndItsDriverAndOfNoVariableOfOurs() {
    Map<String, String> ours = Map.of("VIRTUAL_CANLIB_CHANNELS", "4",
        "VELMORA_SOCKETCAN_INTERFACES", "can0");
    assertEquals(NOT_OPENED + "; check the channel number and that the interface is plugged in"
            + " and its driver loaded",
        FailureHints.withHint(NOT_OPENED, Canlib.SYSTEM, ours, List::of));
  }

  @Test
  void otherFailuresKeepTheirHintOrNoneOnEveryCanlib() {
    for (Canlib canlib : Canlib.values()) {
      assertEquals("channel 0, frame 123#01: Cannot write sync: Timeout occurred; is another node"
              + " on the bus to acknowledge it?",
          FailureHints.withHint("channel 0, frame 123#01: Cannot write sync: Timeout occurred",
              canlib, Map.of(), List::of));
      assertEquals("canSetBusParams failed, stat=-1: Error in parameter",
          FailureHints.withHint(
              "canSetBusParams failed, stat=-1: Error in parameter", canlib, Map.of(), List::of));
      assertNull(FailureHints.withHint(null, canlib, Map.of(), List::of));
    }
  }
}
