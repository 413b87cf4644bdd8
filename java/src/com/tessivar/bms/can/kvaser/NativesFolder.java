package com.tessivar.bms.can.kvaser;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.channels.Channels;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.DigestInputStream;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.Arrays;
import java.util.HashSet;
import java.util.Set;

/**
 * The private folder the natives are extracted into: a new folder with an unpredictable name and
 * owner-only permissions, inside {@code velmora.natives.dir} (default {@code java.io.tmpdir}).
 * Files are created new (never opened if present, never through a link) and their bytes on disk
 * are checked against the jar's recorded checksums before anything loads them.
 */
final class NativesFolder {
  private static final String PREFIX = "velmora-natives-";

  private NativesFolder() {}

  static Path create(NativePlatform platform) {
    Path parent = parent();
    if (!Files.isDirectory(parent)) {
      throw LoadFailure.folderRefused(parent, "there is no such folder", null);
    }
    try {
      if (posix()) {
        return Files.createTempDirectory(parent, PREFIX, ownerOnly("rwx------"));
      }
      // Windows: a folder in the user's own temporary folder, which other users cannot read.
      return Files.createTempDirectory(parent, PREFIX);
    } catch (IOException | SecurityException e) {
      throw LoadFailure.folderRefused(parent, "cannot create a folder there (" + e + ")", e);
    }
  }

  /**
   * Extracts {@code entry} into {@code folder} and checks it; returns the extracted file. On
   * failure the folder is removed.
   */
  static Path extract(Class<?> owner, NativesIndex index, String entry, Path folder) {
    try {
      return extractChecked(owner, index, entry, folder);
    } catch (UnsatisfiedLinkError e) {
      discard(folder);
      throw e;
    }
  }

  /**
   * Removes the folder and what is in it, as far as the system lets us. Never throws: a folder that
   * cannot be listed or removed must not hide the outcome of the load.
   */
  static void discard(Path folder) {
    try {
      deleteTree(folder);
    } catch (IOException | DirectoryIteratorException e) {
      deleteOnExit(folder);
    }
  }

  private static Path extractChecked(
      Class<?> owner, NativesIndex index, String entry, Path folder) {
    String expected = index.checksum(entry);
    if (expected == null) {
      throw new UnsatisfiedLinkError(
          "VelmoraNatives: the jar lists no " + entry + "; the jar is incomplete, get it again");
    }
    // Entries are "<platform>/<path>": the platform folder is not recreated inside ours.
    Path target = folder.resolve(entry.substring(entry.indexOf('/') + 1));
    try (InputStream in = owner.getResourceAsStream(index.resourceName(entry))) {
      if (in == null) {
        throw new UnsatisfiedLinkError("VelmoraNatives: the jar lists " + entry
            + " but does not carry it; the jar is incomplete, get it again");
      }
      createParents(folder, target.getParent());
      try (OutputStream out = Channels.newOutputStream(Files.newByteChannel(target,
               new HashSet<OpenOption>(Arrays.asList(StandardOpenOption.CREATE_NEW,
                   StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)),
               fileAttributes("rwx------")))) {
        byte[] buffer = new byte[65536];
        int n;
        while ((n = in.read(buffer)) > 0) out.write(buffer, 0, n);
      }
      String actual = sha256(target);
      if (!actual.equals(expected)) {
        throw new UnsatisfiedLinkError("VelmoraNatives: " + entry + " extracted into " + folder
            + " has SHA-256 " + actual + ", but the jar recorded " + expected
            + " when it was built; the jar is damaged or was altered, get it again");
      }
    } catch (IOException e) {
      throw LoadFailure.folderRefused(
          folder, "cannot write " + target.getFileName() + " there (" + e + ")", e);
    }
    return target;
  }

  /**
   * After a successful load: on Linux the loaded files need no name any more, so the folder goes;
   * Windows keeps a loaded DLL's file locked, so it is left for deletion at exit, which Windows may
   * still refuse (the folder then stays in the temporary folder).
   */
  static void removeAfterLoad(Path folder, NativePlatform platform) {
    if (platform.isWindows()) {
      deleteOnExit(folder);
      return;
    }
    discard(folder);
  }

  static Path parent() {
    String configured = System.getProperty(VelmoraNatives.NATIVES_DIR_PROPERTY);
    if (configured != null && !configured.trim().isEmpty()) return Paths.get(configured.trim());
    return Paths.get(System.getProperty("java.io.tmpdir"));
  }

  private static void createParents(Path folder, Path directory) throws IOException {
    if (directory.equals(folder) || Files.isDirectory(directory)) return;
    createParents(folder, directory.getParent());
    Files.createDirectory(directory, fileAttributes("rwx------"));
  }

  private static String sha256(Path file) throws IOException {
    MessageDigest digest;
    try {
      digest = MessageDigest.getInstance("SHA-256");
    } catch (NoSuchAlgorithmException e) {
      throw new IllegalStateException("every Java platform has SHA-256", e);
    }
    try (InputStream in = new DigestInputStream(Files.newInputStream(file), digest)) {
      byte[] buffer = new byte[65536];
      while (in.read(buffer) > 0) {
        // reading feeds the digest
      }
    }
    StringBuilder hex = new StringBuilder();
    for (byte b : digest.digest()) hex.append(String.format("%02x", b & 0xff));
    return hex.toString();
  }

  private static void deleteTree(Path path) throws IOException {
    if (Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) {
      try (DirectoryStream<Path> children = Files.newDirectoryStream(path)) {
        for (Path child : children) deleteTree(child);
      }
    }
    Files.deleteIfExists(path);
  }

  private static void deleteOnExit(Path path) {
    // Registered parent first: deleteOnExit runs in reverse order, children before the folder.
    path.toFile().deleteOnExit();
    if (Files.isDirectory(path)) {
      try (DirectoryStream<Path> children = Files.newDirectoryStream(path)) {
        for (Path child : children) deleteOnExit(child);
      } catch (IOException | DirectoryIteratorException e) {
        // Nothing more to register.
      }
    }
  }

  private static boolean posix() {
    return FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
  }

  private static FileAttribute<?>[] fileAttributes(String permissions) {
    return posix() ? new FileAttribute<?>[] {ownerOnly(permissions)} : new FileAttribute<?>[ 0 ];
  }

  private static FileAttribute<Set<java.nio.file.attribute.PosixFilePermission>> ownerOnly(
      String permissions) {
    return PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString(permissions));
  }
}
