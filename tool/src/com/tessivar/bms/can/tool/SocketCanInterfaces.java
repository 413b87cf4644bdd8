package com.tessivar.bms.can.tool;

import java.io.IOException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * This machine's CAN interfaces in interface-index order, which is how the SocketCAN CANlib numbers
 * its channels when VELMORA_SOCKETCAN_INTERFACES does not name them: the entries of
 * /sys/class/net whose link type is CAN (ARPHRD_CAN, 280), real controllers and vcan alike.
 */
final class SocketCanInterfaces {
  static final Path SYSTEM_NETWORK_INTERFACES = Path.of("/sys/class/net");
  private static final String CAN_LINK_TYPE = "280";

  private SocketCanInterfaces() {}

  /** The names, lowest index first; empty where the folder cannot be read. */
  static List<String> in(Path networkInterfaces) {
    Map<Integer, String> byIndex = new TreeMap<>();
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(networkInterfaces)) {
      for (Path entry : entries) {
        Integer index = canInterfaceIndex(entry);
        if (index != null) byIndex.put(index, entry.getFileName().toString());
      }
    } catch (IOException | RuntimeException e) {
      // No /sys (another OS, a container without it): no interface the tool can name.
    }
    return new ArrayList<>(byIndex.values());
  }

  // An interface that vanishes or cannot be read while listed is left out.
  private static Integer canInterfaceIndex(Path entry) {
    try {
      if (!Files.readString(entry.resolve("type")).trim().equals(CAN_LINK_TYPE)) return null;
      return Integer.valueOf(Files.readString(entry.resolve("ifindex")).trim());
    } catch (IOException | NumberFormatException e) {
      return null;
    }
  }
}
