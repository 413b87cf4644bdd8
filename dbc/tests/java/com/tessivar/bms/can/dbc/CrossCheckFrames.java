package com.tessivar.bms.can.dbc;

import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;

/**
 * Prints, for check_against_canmatrix.py, seeded random frames of every message of a DBC file with
 * what this library decodes from them ({@code D} blocks), and frames this library encoded from
 * random values with the raw values meant ({@code E} blocks). Each block is a line
 * {@code D|E ID EXTENDED HEXDATA} followed by one line {@code S NAME RAW PHYSICAL} per signal.
 *
 * <p>Usage: {@code CrossCheckFrames FILE.dbc SEED FRAMES_PER_MESSAGE}, or {@code CrossCheckFrames
 * --write-fixture FILE.dbc} to write the JUnit suite's database in Windows-1252, as CANdb++ does.
 */
public final class CrossCheckFrames {
  private CrossCheckFrames() {}

  public static void main(String[] args) throws Exception {
    if (args.length == 2 && args[0].equals("--write-fixture")) {
      Files.write(Paths.get(args[1]), BmsDatabase.TEXT.getBytes(Charset.forName("windows-1252")));
      return;
    }
    if (args.length != 3) {
      System.err.println("usage: CrossCheckFrames FILE.dbc SEED FRAMES_PER_MESSAGE"
          + " | --write-fixture FILE.dbc");
      System.exit(2);
    }
    CanDatabase database = CanDatabase.read(Paths.get(args[0]));
    Random random = new Random(Long.parseLong(args[1]));
    int frames = Integer.parseInt(args[2]);
    StringBuilder out = new StringBuilder();
    for (CanMessage message : database.messages()) {
      for (int i = 0; i < frames; i++) {
        int identifier = frameIdentifier(database, message, random);
        byte[] data = new byte[message.length()];
        random.nextBytes(data);
        out.append("D ").append(identifier).append(' ').append(message.isExtended() ? 1 : 0)
            .append(' ').append(hex(data)).append('\n');
        CanMessage found = database.findMessage(identifier, message.isExtended());
        for (SignalValue value : found.decode(data)) {
          out.append("S ").append(value.signal().name()).append(' ').append(value.rawText())
              .append(' ').append(value.value()).append('\n');
        }
        appendEncoded(out, message, random);
      }
    }
    System.out.print(out);
  }

  /**
   * The message's own identifier, or for a J1939 message one with a random priority and source
   * address (and destination below PDU format 240), which must still find the message by its PGN.
   */
  private static int frameIdentifier(CanDatabase database, CanMessage message, Random random) {
    if (!message.isJ1939()) {
      return message.id();
    }
    int identifier = (message.id() & ~0x1C0000FF) | (random.nextInt(8) << 26) | random.nextInt(256);
    if (((identifier >>> 16) & 0xFF) < 240) {
      identifier = (identifier & ~0xFF00) | (random.nextInt(256) << 8);
    }
    if (database.findMessage(identifier, true) != message) {
      throw new IllegalStateException(
          message + " not found by PGN as " + Integer.toHexString(identifier));
    }
    return identifier;
  }

  /**
   * Encodes random physical values of every signal that the chosen multiplexer values select, and
   * prints the frame with the raw value each signal must read back as.
   */
  private static void appendEncoded(StringBuilder out, CanMessage message, Random random)
      throws SignalEncodingException {
    List<CanSignal> order = new ArrayList<>(message.signals());
    order.sort((a, b) -> Integer.compare(depth(a), depth(b)));
    Map<String, Object> values = new HashMap<>();
    Map<String, Long> raws = new HashMap<>();
    List<CanSignal> given = new ArrayList<>();
    for (CanSignal signal : order) {
      CanSignal multiplexer = signal.multiplexer();
      Long multiplexerRaw = multiplexer == null ? null : raws.get(multiplexer.name());
      if (multiplexer != null && (multiplexerRaw == null || !signal.isSelectedBy(multiplexerRaw))) {
        continue;
      }
      long raw = signal.toRaw(randomPhysical(signal, random));
      values.put(signal.name(), signal.toPhysical(raw));
      raws.put(signal.name(), raw);
      given.add(signal);
    }
    byte[] data = message.encode(values);
    out.append("E ").append(message.id()).append(' ').append(message.isExtended() ? 1 : 0)
        .append(' ').append(hex(data)).append('\n');
    for (CanSignal signal : given) {
      long raw = raws.get(signal.name());
      out.append("S ").append(signal.name()).append(' ').append(signal.rawText(raw)).append(' ')
          .append(signal.toPhysical(raw)).append('\n');
    }
  }

  /** A physical value inside the signal's range (or its bits' range) that a raw value rounds to. */
  private static double randomPhysical(CanSignal signal, Random random) {
    if (signal.valueType() != SignalValueType.INTEGER) {
      double raw = (random.nextDouble() - 0.5) * Math.pow(10, random.nextInt(12) - 4);
      double physical = raw * signal.factor() + signal.offset();
      return signal.hasRange()
          ? Math.max(signal.minimum(), Math.min(signal.maximum(), physical))
          : physical;
    }
    double lowRaw = signal.isSigned() ? -Math.scalb(1.0, signal.length() - 1) : 0;
    double highRaw = signal.isSigned() ? Math.scalb(1.0, signal.length() - 1) - 1
        : Math.scalb(1.0, signal.length()) - 1;
    if (signal.hasRange()) {
      double a = (signal.minimum() - signal.offset()) / signal.factor();
      double b = (signal.maximum() - signal.offset()) / signal.factor();
      lowRaw = Math.max(lowRaw, Math.ceil(Math.min(a, b)));
      highRaw = Math.min(highRaw, Math.floor(Math.max(a, b)));
    }
    // Below 2^53 every raw value is exact; above, the doubles near the ends are enough.
    double raw = Math.floor(lowRaw + random.nextDouble() * (highRaw - lowRaw + 1));
    raw = Math.max(lowRaw, Math.min(highRaw, raw));
    if (highRaw - lowRaw > Math.scalb(1.0, 53)) {
      raw = Math.max(lowRaw, Math.min(highRaw - 4096, raw));
    }
    return raw * signal.factor() + signal.offset();
  }

  private static int depth(CanSignal signal) {
    int steps = 0;
    for (CanSignal at = signal.multiplexer(); at != null; at = at.multiplexer()) {
      steps++;
    }
    return steps;
  }

  private static String hex(byte[] data) {
    StringBuilder text = new StringBuilder();
    for (byte b : data) {
      text.append(String.format("%02x", b & 0xFF));
    }
    return text.toString();
  }
}
