package com.tessivar.bms.can.tool;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;

/**
 * The line that tells, on the virtual CANlib, which simulated bus a command is on: every program of
 * a user meets on one bus by default, so frames from strangers are no surprise. The launcher says
 * which CANlib it chose through the system property {@code velmora.canlib}.
 */
final class VirtualBusNotice {
  static final String PROVIDER_PROPERTY = "velmora.canlib";
  static final String BUS_VARIABLE = "VIRTUAL_CANLIB_BUS";

  private VirtualBusNotice() {}

  /** The notice for this process, or null when it is not on the virtual CANlib. */
  static String forThisProcess() {
    if (!"virtual".equals(System.getProperty(PROVIDER_PROPERTY))) return null;
    return describe(System.getenv(), System.getProperty("os.name", ""), userId());
  }

  static String describe(Map<String, String> environment, String osName, String userId) {
    if (osName.startsWith("Windows")) {
      return "on the virtual CANlib: a bus of this program's own (on Windows no other program"
          + " shares it)";
    }
    String bus = environment.get(BUS_VARIABLE);
    if (bus != null && bus.contains("%p")) {
      return "on the virtual CANlib: bus '" + bus + "', a bus of this program's own";
    }
    boolean chosen = bus != null && !bus.isEmpty();
    String name = chosen ? bus : "velmora-" + userId;
    return "on the virtual CANlib: bus '" + name + "'"
        + (chosen ? " (from " + BUS_VARIABLE + ")"
                  : ", shared by all your programs on it; " + BUS_VARIABLE + " picks another");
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
