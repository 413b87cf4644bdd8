package com.tessivar.bms.can.tool;

import com.tessivar.bms.can.kvaser.VelmoraNatives.Canlib;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;

/**
 * The line that tells, on the virtual CANlib, which simulated bus a command is on: every program of
 * a user meets on one bus by default (on Windows, every program of the user's logon session), so
 * frames from strangers are no surprise. The names are the virtual CANlib's: on Linux
 * {@code velmora-<uid>}, on Windows {@code velmora}, unless {@code VIRTUAL_CANLIB_BUS} names
 * another; {@code %p} in it makes the bus the process's own.
 */
final class VirtualBusNotice {
  static final String BUS_VARIABLE = "VIRTUAL_CANLIB_BUS";

  private VirtualBusNotice() {}

  /** The notice for this process, or null when it is not on the virtual CANlib. */
  static String forThisProcess() {
    if (ToolContext.chosenCanlib() != Canlib.VIRTUAL) return null;
    return describe(System.getenv(), System.getProperty("os.name", ""), userId());
  }

  static String describe(Map<String, String> environment, String osName, String userId) {
    boolean windows = osName.startsWith("Windows");
    String bus = environment.get(BUS_VARIABLE);
    if (bus != null && bus.contains("%p")) {
      return "on the virtual CANlib: bus '" + bus + "', a bus of this program's own";
    }
    if (bus != null && !bus.isEmpty()) {
      return "on the virtual CANlib: bus '" + bus + "' (from " + BUS_VARIABLE + ")";
    }
    return "on the virtual CANlib: bus '" + (windows ? "velmora" : "velmora-" + userId)
        + "', shared by all your programs on it" + (windows ? " in this logon session" : "") + "; "
        + BUS_VARIABLE + " picks another";
  }

  // The owner of /proc/self is this process's user; Java has no other portable way to ask.
  private static String userId() {
    try {
      return String.valueOf(Files.getAttribute(Path.of("/proc/self"), "unix:uid"));
    } catch (IOException | UnsupportedOperationException | IllegalArgumentException e) {
      return "<your user id>";
    }
  }
}
