package com.tessivar.bms.can.dbc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Random;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * DBC files come from everywhere: a damaged one must give a database or a FILE:LINE error, never
 * another exception, and what it gives must decode and encode without one. Seeded so that a failure repeats; bounded so that it runs in seconds.
 */
class MutatedFileTest {
  private static final int MUTATIONS = 2000;
  private static final Pattern LOCATED = Pattern.compile("m\\.dbc:[1-9][0-9]*: \\S.*", Pattern.DOTALL);
  private static final byte[] ALPHABET = " \t\n\"0123456789-+.:;|@()[],MmxSG_BO_\u00b0".getBytes(
      StandardCharsets.ISO_8859_1);

  @Test
  void mutatedFilesGiveADatabaseOrALocatedError() {
    byte[] original = BmsDatabase.TEXT.getBytes(StandardCharsets.UTF_8);
    Random random = new Random(0x5EED);
    int readable = 0;
    int refused = 0;
    for (int round = 0; round < MUTATIONS; round++) {
      byte[] mutated = original;
      int changes = 1 + random.nextInt(3);
      for (int i = 0; i < changes; i++) {
        mutated = mutate(mutated, random);
      }
      int lines = 1;
      for (byte b : mutated) {
        lines += b == '\n' ? 1 : 0;
      }
      try {
        exercise(CanDatabase.read(mutated, "m.dbc"), random);
        readable++;
      } catch (DbcFormatException e) {
        if (!LOCATED.matcher(e.getMessage()).matches() || e.line() > lines) {
          fail("round " + round + ": badly located error '" + e.getMessage() + "' for:\n"
              + new String(mutated, StandardCharsets.UTF_8));
        }
        refused++;
      } catch (RuntimeException | StackOverflowError e) {
        throw new AssertionError("round " + round + ": " + e + " for:\n"
            + new String(mutated, StandardCharsets.UTF_8), e);
      }
    }
    // Both outcomes must occur, or the mutations are too mild or too harsh to test anything.
    assertTrue(readable > MUTATIONS / 20 && refused > MUTATIONS / 20,
        readable + " read, " + refused + " refused");
  }

  /** Whatever was read must decode and encode any frame without an unchecked exception. */
  private static void exercise(CanDatabase database, Random random) {
    for (CanMessage message : database.messages()) {
      byte[] record = new byte[CanDatabase.RECORD_LENGTH];
      random.nextBytes(record);
      long[] raw = new long[message.signals().size()];
      double[] physical = new double[raw.length];
      int decoded = message.decodeRecordInto(record, raw, physical);
      // The allocation-free path and the list agree on which signals are there and their values.
      List<SignalValue> values = message.decodeRecord(record);
      assertEquals(values.size(), decoded);
      for (SignalValue value : values) {
        assertEquals(value.raw(), raw[value.signal().index()]);
        assertEquals(value.value(), physical[value.signal().index()]);
      }
      message.decode(Arrays.copyOfRange(record, 4, 4 + random.nextInt(9)));
      database.decodeRecord(record);
      try {
        message.encode(new HashMap<String, Object>());
      } catch (SignalEncodingException refusedStartValue) {
        // A mutated start value may not fit its signal: refusing it is right.
      }
    }
  }

  private static byte[] mutate(byte[] text, Random random) {
    if (text.length == 0) {
      return new byte[] {ALPHABET[random.nextInt(ALPHABET.length)]};
    }
    List<int[]> lines = lineSpans(text);
    switch (random.nextInt(7)) {
      case 0: { // flip a byte to any value
        byte[] copy = text.clone();
        copy[random.nextInt(copy.length)] = (byte) random.nextInt(256);
        return copy;
      }
      case 1: { // put in a character the grammar cares about
        byte[] copy = text.clone();
        copy[random.nextInt(copy.length)] = ALPHABET[random.nextInt(ALPHABET.length)];
        return copy;
      }
      case 2: { // drop a line
        int[] line = lines.get(random.nextInt(lines.size()));
        return splice(text, line[0], line[1], new byte[0]);
      }
      case 3: { // repeat a line
        int[] line = lines.get(random.nextInt(lines.size()));
        return splice(text, line[0], line[0], Arrays.copyOfRange(text, line[0], line[1]));
      }
      case 4: // cut the file short
        return Arrays.copyOf(text, random.nextInt(text.length));
      case 5: { // change a number: a digit for another, or one digit more
        int at = random.nextInt(text.length);
        while (at < text.length && (text[at] < '0' || text[at] > '9')) {
          at++;
        }
        if (at == text.length) {
          return text;
        }
        byte digit = (byte) ('0' + random.nextInt(10));
        if (random.nextBoolean()) {
          byte[] copy = text.clone();
          copy[at] = digit;
          return copy;
        }
        return splice(text, at, at, new byte[] {digit});
      }
      default: { // delete a few bytes
        int at = random.nextInt(text.length);
        return splice(text, at, Math.min(text.length, at + 1 + random.nextInt(4)), new byte[0]);
      }
    }
  }

  /** Start and end (after its '\n') of each line. */
  private static List<int[]> lineSpans(byte[] text) {
    List<int[]> spans = new ArrayList<>();
    int start = 0;
    for (int i = 0; i < text.length; i++) {
      if (text[i] == '\n') {
        spans.add(new int[] {start, i + 1});
        start = i + 1;
      }
    }
    if (start < text.length) {
      spans.add(new int[] {start, text.length});
    }
    return spans;
  }

  private static byte[] splice(byte[] text, int from, int to, byte[] insert) {
    byte[] result = new byte[text.length - (to - from) + insert.length];
    System.arraycopy(text, 0, result, 0, from);
    System.arraycopy(insert, 0, result, from, insert.length);
    System.arraycopy(text, to, result, from + insert.length, text.length - to);
    return result;
  }
}
