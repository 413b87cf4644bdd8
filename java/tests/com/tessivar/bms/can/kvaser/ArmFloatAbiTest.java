package com.tessivar.bms.can.kvaser;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The jar's linux-arm natives are hard-float: a JVM whose executable's ELF header says soft-float
 * is refused before anything loads, and every other header (unreadable, odd, silent) loads as
 * before, so no armhf JVM is turned away by a misread header.
 */
class ArmFloatAbiTest {
  private static final int EM_ARM = 40;
  private static final int EM_386 = 3;
  private static final int EABI5 = 0x05000000;

  @TempDir Path folder;

  static Stream<Arguments> executables() {
    byte[] soft = elf32(EM_ARM, EABI5 | 0x200);
    return Stream.of(
        Arguments.of("hard-float armhf", elf32(EM_ARM, EABI5 | 0x400), false),
        Arguments.of("soft-float armel", soft, true),
        Arguments.of("soft-float, old ABI version", elf32(EM_ARM, 0x200), true),
        Arguments.of("no float flag", elf32(EM_ARM, EABI5), false),
        Arguments.of("both float flags", elf32(EM_ARM, EABI5 | 0x600), false),
        Arguments.of("cut short before e_flags ends", Arrays.copyOf(soft, 39), false),
        Arguments.of("empty file", new byte[0], false),
        Arguments.of("not ELF (magic)", withByte(soft, 0, 0), false),
        Arguments.of("64-bit ELF", withByte(soft, 4, 2), false),
        Arguments.of("big-endian ELF", withByte(soft, 5, 2), false),
        Arguments.of("x86 ELF with bit 0x200 in e_flags", elf32(EM_386, 0x200), false));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("executables")
  void refusesOnlyAPlainSoftFloatArmHeader(String name, byte[] header, boolean refused)
      throws Exception {
    Path executable = folder.resolve("java");
    Files.write(executable, header);

    String refusal = ArmFloatAbi.softFloatRefusal(executable);

    assertEquals(refused, refusal != null, String.valueOf(refusal));
  }

  @Test
  void refusalSaysWhatWasFoundAndWhatToDo() throws Exception {
    Path executable = folder.resolve("java");
    Files.write(executable, elf32(EM_ARM, EABI5 | 0x200));

    String refusal = ArmFloatAbi.softFloatRefusal(executable);

    assertNotNull(refusal);
    for (String part : new String[] {executable.toString(), "soft-float", "0x05000200",
             "only hard-float (armhf)", "Run on an armhf JVM", "-Dvelmora.library="}) {
      assertTrue(refusal.contains(part), "'" + part + "' missing from: " + refusal);
    }
  }

  @Test
  void unreadableExecutableLoadsAsBefore() {
    assertNull(ArmFloatAbi.softFloatRefusal(folder.resolve("missing")));
    assertNull(ArmFloatAbi.softFloatRefusal(folder)); // a folder, not a file
  }

  @Test
  void readsTheHeaderThroughShortReads() throws Exception {
    byte[] soft = elf32(EM_ARM, EABI5 | 0x200);
    InputStream oneByteAtATime = new ByteArrayInputStream(soft) {
      @Override
      public synchronized int read(byte[] buffer, int offset, int length) {
        return super.read(buffer, offset, Math.min(length, 1));
      }
    };

    byte[] header = ArmFloatAbi.readHeader(oneByteAtATime);

    assertArrayEquals(Arrays.copyOf(soft, 40), header);
    assertEquals(EABI5 | 0x200, ArmFloatAbi.armFlags(header));
  }

  @Test
  void thisJvmIsNotRefused() {
    // Whatever machine runs the suite (x86_64 here, armhf under qemu in the cross suites), its
    // JVM loads the jar's natives, so its own executable must pass.
    assertNull(ArmFloatAbi.softFloatRefusal(Path.of(ArmFloatAbi.RUNNING_EXECUTABLE)));
  }

  /** A little-endian ELF32 header of 52 bytes with e_machine and e_flags as given. */
  private static byte[] elf32(int machine, int flags) {
    ByteBuffer header = ByteBuffer.allocate(52).order(ByteOrder.LITTLE_ENDIAN);
    header.put(new byte[] {0x7f, 'E', 'L', 'F', 1, 1, 1}); // ELFCLASS32, ELFDATA2LSB, EV_CURRENT
    header.position(16);
    header.putShort((short) 2).putShort((short) machine).putInt(1); // ET_EXEC, EV_CURRENT
    header.position(36);
    header.putInt(flags);
    return header.array();
  }

  /**
   * {@code header} with one identification byte changed, the rest laid out as before: a check that
   * ignored that byte would still see a soft-float ARM header.
   */
  private static byte[] withByte(byte[] header, int index, int value) {
    byte[] changed = header.clone();
    changed[index] = (byte) value;
    return changed;
  }
}
