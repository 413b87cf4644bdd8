package com.tessivar.bms.can.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The CAN interfaces read from a /sys/class/net laid out as Linux lays it out. */
class SocketCanInterfacesTest {
  @TempDir Path net;

  private void networkInterface(String name, String type, String index) throws IOException {
    Path folder = Files.createDirectories(net.resolve(name));
    if (type != null) Files.writeString(folder.resolve("type"), type + "\n");
    if (index != null) Files.writeString(folder.resolve("ifindex"), index + "\n");
  }

  @Test
  void onlyCanLinksInIndexOrderNotNameOrder() throws IOException {
    networkInterface("lo", "772", "1");
    networkInterface("eth0", "1", "2");
    networkInterface("vcan1", "280", "12");
    networkInterface("can0", "280", "9");
    networkInterface("slcan0", "280", "3");
    networkInterface("vcan0", "280", "10");
    // Gone or half-read while listed: left out, the rest still listed.
    networkInterface("can7", null, "4");
    networkInterface("can8", "280", "x");
    assertEquals(List.of("slcan0", "can0", "vcan0", "vcan1"), SocketCanInterfaces.in(net));
  }

  @Test
  void noFolderNoInterface() {
    assertEquals(List.of(), SocketCanInterfaces.in(net.resolve("missing")));
    assertEquals(List.of(), SocketCanInterfaces.in(net));
  }
}
