package com.tessivar.bms.can.dbc;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Map;

/**
 * A CAN database read from a DBC file: its nodes, messages and value tables. It finds the message
 * of a frame (by identifier, and by PGN for J1939 messages) without allocating.
 */
public final class CanDatabase {
  /** Where the data bytes start in a 12-byte receive record; bytes 0..3 are the identifier. */
  static final int RECORD_DATA_OFFSET = 4;
  /** The receive record's length: 4 identifier bytes, big endian, then 8 data bytes. */
  public static final int RECORD_LENGTH = 12;

  private final List<String> nodes;
  private final List<CanMessage> messages;
  private final Map<String, Map<Long, String>> valueTables;
  private final String comment;
  /** Sorted keys (extended flag in bit 32, identifier below) and the messages in the same order. */
  private final long[] identifierKeys;
  private final CanMessage[] byIdentifier;
  private final int[] pgnKeys;
  private final CanMessage[] byPgn;

  CanDatabase(List<String> nodes, List<CanMessage> messages,
      Map<String, Map<Long, String>> valueTables, String comment) {
    this.nodes = Collections.unmodifiableList(nodes);
    this.messages = Collections.unmodifiableList(messages);
    this.valueTables = Collections.unmodifiableMap(valueTables);
    this.comment = comment;
    CanMessage[] sorted = messages.toArray(new CanMessage[0]);
    Arrays.sort(sorted, (a, b) -> Long.compare(key(a.id, a.extended), key(b.id, b.extended)));
    identifierKeys = new long[sorted.length];
    for (int i = 0; i < sorted.length; i++) {
      identifierKeys[i] = key(sorted[i].id, sorted[i].extended);
    }
    byIdentifier = sorted;
    CanMessage[] j1939 = messages.stream().filter(m -> m.j1939).toArray(CanMessage[]::new);
    Arrays.sort(j1939, (a, b) -> Integer.compare(a.pgn(), b.pgn()));
    pgnKeys = new int[j1939.length];
    for (int i = 0; i < j1939.length; i++) {
      pgnKeys[i] = j1939[i].pgn();
    }
    byPgn = j1939;
  }

  /** Reads a DBC file, in UTF-8 or (when not valid UTF-8) Windows-1252. */
  public static CanDatabase read(Path file) throws IOException, DbcFormatException {
    byte[] bytes = Files.readAllBytes(file);
    return parse(DbcText.decode(bytes), file.toString());
  }

  /** Reads a DBC file's bytes; {@code fileName} is what error messages name. */
  public static CanDatabase read(byte[] bytes, String fileName) throws DbcFormatException {
    return parse(DbcText.decode(bytes), fileName);
  }

  /** Reads DBC text; {@code fileName} is what error messages name. */
  public static CanDatabase parse(String text, String fileName) throws DbcFormatException {
    return new DbcParser(text, fileName).parse();
  }

  /** The nodes of {@code BU_}. */
  public List<String> nodes() {
    return nodes;
  }

  /** The messages in file order. */
  public List<CanMessage> messages() {
    return messages;
  }

  /** The named value tables of {@code VAL_TABLE_}. */
  public Map<String, Map<Long, String>> valueTables() {
    return valueTables;
  }

  /** The database's own comment ({@code CM_ "..."}). */
  public String comment() {
    return comment;
  }

  /** The message of that name, or null. */
  public CanMessage message(String name) {
    for (CanMessage message : messages) {
      if (message.name.equals(name)) {
        return message;
      }
    }
    return null;
  }

  /**
   * The message for a received frame, or null: the message with exactly this identifier, else for
   * an extended frame the J1939 message of its PGN (any priority and source address; where several
   * share the PGN, the one from the frame's source address, else the first in the file).
   */
  public CanMessage findMessage(int identifier, boolean extended) {
    int at = Arrays.binarySearch(identifierKeys, key(identifier, extended));
    if (at >= 0) {
      return byIdentifier[at];
    }
    if (extended && pgnKeys.length > 0) {
      int pgn = CanMessage.pgnOf(identifier);
      at = Arrays.binarySearch(pgnKeys, pgn);
      if (at >= 0) {
        return samePgnFrom(at, pgn, identifier & 0xFF);
      }
    }
    return null;
  }

  /**
   * Several J1939 messages may share a PGN, each from its own source address: the one from the
   * frame's source address, else the first in the file (the sort keeps file order).
   */
  private CanMessage samePgnFrom(int found, int pgn, int sourceAddress) {
    int first = found;
    while (first > 0 && pgnKeys[first - 1] == pgn) {
      first--;
    }
    for (int i = first; i < pgnKeys.length && pgnKeys[i] == pgn; i++) {
      if ((byPgn[i].id & 0xFF) == sourceAddress) {
        return byPgn[i];
      }
    }
    return byPgn[first];
  }

  /** The message for a 12-byte receive record (0x80 in byte 0 marks an extended frame), or null. */
  public CanMessage findMessage(byte[] record) {
    boolean extended = (record[0] & 0x80) != 0;
    int identifier = ((record[0] & 0x7F) << 24) | ((record[1] & 0xFF) << 16)
        | ((record[2] & 0xFF) << 8) | (record[3] & 0xFF);
    return findMessage(identifier, extended);
  }

  /** Decodes a 12-byte receive record; null when the database does not know the frame. */
  public List<SignalValue> decodeRecord(byte[] record) {
    CanMessage message = findMessage(record);
    return message == null ? null : message.decodeRecord(record);
  }

  private static long key(int identifier, boolean extended) {
    return (extended ? 1L << 32 : 0) | (identifier & 0xFFFFFFFFL);
  }
}
