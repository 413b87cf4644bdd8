package com.tessivar.bms.can.tool;

import com.tessivar.bms.can.kvaser.VelmoraNatives.Canlib;
import com.tessivar.bms.can.tool.bus.SendFailure;
import java.util.List;
import java.util.Map;
import java.util.function.Supplier;

/**
 * What to check after the library's common failures on a bench, in the terms of the CANlib the
 * tool runs on. The library's own text stays as it is; the hint follows it.
 */
final class FailureHints {
  static final String VIRTUAL_CHANNELS_VARIABLE = "VIRTUAL_CANLIB_CHANNELS";
  static final String SOCKETCAN_INTERFACES_VARIABLE = "VELMORA_SOCKETCAN_INTERFACES";

  private FailureHints() {}

  /** The message with a hint appended where one helps, else unchanged. */
  static String withHint(String message) {
    return withHint(message, ToolContext.chosenCanlib(), System.getenv(),
        () -> SocketCanInterfaces.in(SocketCanInterfaces.SYSTEM_NETWORK_INTERFACES));
  }

  /**
   * {@code canInterfaces}: this machine's CAN interfaces in index order, asked only for a channel
   * the SocketCAN CANlib could not open.
   */
  static String withHint(String message, Canlib canlib, Map<String, String> environment,
      Supplier<List<String>> canInterfaces) {
    if (message == null) return null;
    // CANlib's text here is that of status 0 ("No error"), whatever the open really answered.
    if (message.startsWith("Cannot open CAN channel")) {
      switch (canlib) {
        case VIRTUAL:
          return message + "; " + virtualChannels(environment.get(VIRTUAL_CHANNELS_VARIABLE));
        case SOCKETCAN:
          return message + "; "
              + socketCanChannels(environment.get(SOCKETCAN_INTERFACES_VARIABLE),
                  canInterfaces.get());
        default:
          return message + "; check the channel number and that the interface is plugged in and"
              + " its driver loaded";
      }
    }
    // The usual cause on a test bench: nobody else on the bus, so nobody acknowledges.
    if (SendFailure.isUnacknowledged(message)) {
      return message + "; is another node on the bus to acknowledge it?";
    }
    return message;
  }

  private static String virtualChannels(String count) {
    if (count == null || count.isEmpty()) {
      return "the virtual CANlib has channels 0 and 1 unless " + VIRTUAL_CHANNELS_VARIABLE
          + " says otherwise";
    }
    return "the virtual CANlib has as many channels as " + VIRTUAL_CHANNELS_VARIABLE + "=" + count
        + " says, numbered from 0 (a count from 1 to 64; any other value gives 2)";
  }

  // The channels are the listed interfaces, else every CAN interface in index order; the list's
  // own faults the CANlib reports itself on stderr.
  private static String socketCanChannels(String listed, List<String> found) {
    String listing = "'ip -details link show type can' lists them, 'type vcan' the virtual ones";
    String makeVirtual = "make a virtual one with 'sudo modprobe vcan && sudo ip link add dev vcan0"
        + " type vcan && sudo ip link set up vcan0'";
    String naming = SOCKETCAN_INTERFACES_VARIABLE + " (e.g. can0,vcan0) names the interfaces to"
        + " use, in its order";
    if (listed != null) {
      return "the SocketCAN CANlib's channels are the interfaces " + SOCKETCAN_INTERFACES_VARIABLE
          + "='" + listed + "' names, in its order, each of which must be a CAN interface; "
          + (found.isEmpty() ? "this machine has none (" + listing + "); " + makeVirtual
                             : "this machine has " + String.join(", ", found));
    }
    if (found.isEmpty()) {
      return "the SocketCAN CANlib found no CAN interface, so it has no channels (" + listing
          + "); " + makeVirtual + "; " + naming;
    }
    return "the SocketCAN CANlib's channels are this machine's CAN interfaces in index order: "
        + numbered(found) + " (" + listing + "); " + naming;
  }

  private static String numbered(List<String> names) {
    StringBuilder text = new StringBuilder();
    for (int channel = 0; channel < names.size(); channel++) {
      if (channel > 0) text.append(", ");
      text.append("channel ").append(channel).append(' ').append(names.get(channel));
    }
    return text.toString();
  }
}
