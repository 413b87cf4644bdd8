package com.tessivar.bms.can.kvaser;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * Whether a 32-bit ARM process is soft-float (armel), read from its executable's ELF header. The
 * JVMs name armel and armhf alike ({@code os.arch} arm) and Debian's armhf JVM leaves {@code
 * sun.arch.abi} empty, but the executable's {@code e_flags} record its float ABI. Only a header that
 * plainly says soft-float counts: anything unreadable or unexpected leaves the decision to the
 * system's loader, as before this check, so no hard-float JVM is ever refused by a guess.
 */
final class ArmFloatAbi {
  /** The running process's executable on Linux. */
  static final String RUNNING_EXECUTABLE = "/proc/self/exe";

  private static final int EF_ARM_ABI_FLOAT_SOFT = 0x200;
  private static final int EF_ARM_ABI_FLOAT_HARD = 0x400;
  private static final int EM_ARM = 40;
  private static final int ELFCLASS32 = 1;
  private static final int ELFDATA2LSB = 1;
  // ELF32 header: e_ident[16], e_type, e_machine, e_version, e_entry, e_phoff, e_shoff, e_flags.
  private static final int E_MACHINE_OFFSET = 18;
  private static final int E_FLAGS_OFFSET = 36;
  private static final int HEADER_LENGTH = E_FLAGS_OFFSET + 4;

  private ArmFloatAbi() {}

  /**
   * Null when {@code executable} may run the jar's hard-float natives (or its header does not say);
   * otherwise the reason it cannot, for the load error.
   */
  static String softFloatRefusal(Path executable) {
    Integer flags = armFlags(readHeader(executable));
    if (flags == null || !softFloat(flags)) return null;
    return "this JVM is a soft-float ARM program (" + executable + " is a 32-bit ARM ELF with"
        + " e_flags 0x" + String.format("%08x", flags) + ", EF_ARM_ABI_FLOAT_SOFT), but the jar"
        + " carries only hard-float (armhf) ARM binaries, which a soft-float process cannot load."
        + " Run on an armhf JVM (e.g. Debian's openjdk for armhf), or build the library for this"
        + " JVM's ABI and name it with -D" + VelmoraNatives.LIBRARY_PROPERTY + "=<path>";
  }

  /** Soft-float only when the soft flag is set alone; both flags together is no evidence. */
  static boolean softFloat(int flags) {
    return (flags & EF_ARM_ABI_FLOAT_SOFT) != 0 && (flags & EF_ARM_ABI_FLOAT_HARD) == 0;
  }

  /**
   * The {@code e_flags} of a little-endian ELF32 header for ARM, the only layout an ARM JVM on
   * Linux has; null for anything else, including a header cut short.
   */
  static Integer armFlags(byte[] header) {
    if (header.length < HEADER_LENGTH) return null;
    boolean elf = header[0] == 0x7f && header[1] == 'E' && header[2] == 'L' && header[3] == 'F';
    if (!elf || header[4] != ELFCLASS32 || header[5] != ELFDATA2LSB) return null;
    if (littleEndian(header, E_MACHINE_OFFSET, 2) != EM_ARM) return null;
    return littleEndian(header, E_FLAGS_OFFSET, 4);
  }

  /** Up to the header's length from the start of {@code file}; empty when it cannot be read. */
  static byte[] readHeader(Path file) {
    try (InputStream in = Files.newInputStream(file)) {
      return readHeader(in);
    } catch (IOException | RuntimeException e) {
      return new byte[0];
    }
  }

  /** Up to the header's length from {@code in}, however few bytes each read returns. */
  static byte[] readHeader(InputStream in) throws IOException {
    byte[] header = new byte[HEADER_LENGTH];
    int filled = 0;
    int n;
    while (filled < header.length && (n = in.read(header, filled, header.length - filled)) > 0) {
      filled += n;
    }
    return Arrays.copyOf(header, filled);
  }

  private static int littleEndian(byte[] bytes, int offset, int length) {
    int value = 0;
    for (int i = length - 1; i >= 0; i--) value = (value << 8) | (bytes[offset + i] & 0xff);
    return value;
  }
}
