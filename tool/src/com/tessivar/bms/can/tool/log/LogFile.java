package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.FileTime;
import java.util.Objects;

/**
 * A log read in several passes (one to check it, one per replay), each opening it again, so that
 * memory does not grow with the log. What cannot be read twice (a pipe, /dev/stdin, a process
 * substitution) is first copied to a temporary file of this user's own, deleted on close. Whether
 * the file changed since it was opened (size, modification time, identity) is for the caller to
 * ask between passes.
 */
public final class LogFile implements AutoCloseable {
  private record Stamp(long size, FileTime modified, Object identity) {}

  private final Path shown;
  private final Path path;
  private final boolean copied;
  private final Stamp stamp;

  private LogFile(Path shown, Path path, boolean copied) throws UsageException {
    this.shown = shown;
    this.path = path;
    this.copied = copied;
    this.stamp = stampOf(path);
  }

  public static LogFile open(Path file) throws UsageException {
    if (Files.isRegularFile(file)) return new LogFile(file, file, false);
    if (!Files.exists(file) || Files.isDirectory(file)) {
      throw new UsageException("cannot read " + file + " ("
          + (Files.exists(file) ? "a directory, not a log file" : "no such file") + ")");
    }
    Path copy = null;
    try (InputStream in = Files.newInputStream(file)) {
      // Created readable by this user only.
      copy = Files.createTempFile("velmora-can-replay-", ".log");
      Files.copy(in, copy, StandardCopyOption.REPLACE_EXISTING);
      return new LogFile(file, copy, true);
    } catch (IOException e) {
      deleteQuietly(copy);
      throw new UsageException("cannot read " + file + " into a temporary file, which a log that"
          + " cannot be read twice needs (" + e + ")");
    } catch (UsageException e) {
      deleteQuietly(copy);
      throw e;
    }
  }

  /** The file as the user named it. */
  public Path shown() { return shown; }

  /** One pass over the log, from its first line. */
  public CanLogReader read() throws UsageException { return CanLogReader.open(path, shown); }

  /** False when the file's size, modification time or identity differ from when it was opened. */
  public boolean unchanged() {
    try {
      return stamp.equals(stampOf(path));
    } catch (UsageException e) {
      return false;
    }
  }

  @Override
  public void close() {
    if (copied) deleteQuietly(path);
  }

  private static Stamp stampOf(Path path) throws UsageException {
    try {
      BasicFileAttributes attributes = Files.readAttributes(path, BasicFileAttributes.class);
      return new Stamp(attributes.size(), attributes.lastModifiedTime(),
          Objects.requireNonNullElse(attributes.fileKey(), ""));
    } catch (IOException e) {
      throw LogLines.cannotRead(path, e);
    }
  }

  private static void deleteQuietly(Path path) {
    if (path == null) return;
    try {
      Files.deleteIfExists(path);
    } catch (IOException e) {
      // A temporary file left behind is no reason to fail the replay.
    }
  }
}
