package com.tessivar.bms.can.kvaser.socketcan;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tessivar.bms.can.kvaser.Velmora;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The Java-visible contract of VelmoraJava over the SocketCAN CANlib, on the two emulated Kvaser
 * cards (channels 0 and 1: can0 and can1 on one bus) and vcan0 (channel 2). Runs in the VM with
 * VELMORA_SOCKETCAN_INTERFACES=can0,can1,vcan0.
 */
class SocketCanContractTest {
  private static final int CAN0 = 0;
  private static final int CAN1 = 1;
  private static final int VCAN0 = 2;
  private final List<Velmora> opened = new ArrayList<>();

  @BeforeAll
  static void loadLibrary() {
    System.loadLibrary("VelmoraJava");
  }

  @AfterEach
  void closeAll() throws Exception {
    for (Velmora channel : opened) channel._close(channel._handle);
  }

  private Velmora open(int channel, int bitrate) throws Exception {
    Velmora velmora = new Velmora();
    assertTrue(velmora._init(channel, bitrate));
    opened.add(velmora);
    return velmora;
  }

  private static byte[] readWithin(Velmora channel, long millis) throws Exception {
    byte[] pdu = new byte[12];
    long deadline = System.nanoTime() + millis * 1_000_000;
    while (!channel._read(channel._handle, pdu)) {
      if (System.nanoTime() > deadline) return null;
      Thread.sleep(2);
    }
    return pdu;
  }

  private static String run(String... command) throws IOException, InterruptedException {
    Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
    String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(0, process.waitFor(), String.join(" ", command) + ": " + output);
    return output;
  }

  private static byte[] pdu(int... bytes) {
    byte[] pdu = new byte[bytes.length];
    for (int i = 0; i < bytes.length; i++) pdu[i] = (byte) bytes[i];
    return pdu;
  }

  @Test
  void framesCrossTheBusBetweenTheCards() throws Exception {
    Velmora sender = open(CAN0, -2);
    Velmora receiver = open(CAN1, 500000);
    assertTrue(sender._send(sender._handle, 0x123, false, pdu(1, 2)));
    assertArrayEquals(pdu(0, 0, 1, 0x23, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
        readWithin(receiver, 2000));
    assertTrue(sender._send(sender._handle, 0x18FF50E5, true, pdu(1, 2, 3, 4, 5, 6, 7, 8)));
    assertArrayEquals(pdu(0x98, 0xFF, 0x50, 0xE5, 1, 2, 3, 4, 5, 6, 7, 8),
        readWithin(receiver, 2000));
    // The sender does not read its own frames; an empty queue answers false at once.
    assertFalse(sender._read(sender._handle, new byte[12]));
    assertFalse(receiver._read(receiver._handle, new byte[12]));
  }

  @Test
  void failuresCarryCanlibsText() throws Exception {
    Exception open = assertThrows(Exception.class, () -> new Velmora()._init(7, -2));
    assertEquals("Cannot open CAN channel 7: No error", open.getMessage());
    Exception rate = assertThrows(Exception.class, () -> new Velmora()._init(CAN0, 2000000));
    assertEquals("canSetBusParams failed, stat=-1: Error in parameter", rate.getMessage());
    Velmora channel = open(VCAN0, -2);
    Exception tooLong = assertThrows(Exception.class,
        () -> channel._send(channel._handle, 0x10, false, new byte[9]));
    assertEquals("Cannot send CAN packet, CAN-ID=16: Error in parameter", tooLong.getMessage());
    Exception badId = assertThrows(Exception.class,
        () -> channel._send(channel._handle, 0x800, false, new byte[1]));
    assertEquals("Cannot send CAN packet, CAN-ID=2048: Error in parameter", badId.getMessage());
    Velmora closed = new Velmora();
    closed._init(VCAN0, -2);
    closed._close(closed._handle);
    Exception twice = assertThrows(Exception.class, () -> closed._close(closed._handle));
    assertEquals("Failed to close: Handle is invalid", twice.getMessage());
  }

  @Test
  void initSetsTheBitRateThatIpLinkShows() throws Exception {
    try {
      open(CAN0, 250000);
      assertTrue(run("ip", "-d", "link", "show", "can0").contains("bitrate 250000"));
      open(CAN0, -4);  // 125K; a second handle on the channel changes the interface's rate
      assertTrue(run("ip", "-d", "link", "show", "can0").contains("bitrate 125000"));
    } finally {
      closeAll();
      opened.clear();
      open(CAN0, -2);  // back to the suite's 500 kbit/s
    }
  }

  @Test
  void anErrorFrameReadsAsIdentifierZeroWithoutData() throws Exception {
    Velmora channel = open(VCAN0, -2);
    // can-utils' cansend writes any identifier it is given, the error flag (0x20000000) included.
    run("cansend", "vcan0", "20000008#0000080000000000");
    assertArrayEquals(pdu(0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
        readWithin(channel, 2000));
  }
}
