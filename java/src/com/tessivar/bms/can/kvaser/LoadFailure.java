package com.tessivar.bms.can.kvaser;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;

/**
 * Turns the JVM's bare load errors ("cannot open shared object file", "Can't find dependent
 * libraries", "failed to map segment") into messages that say what is missing and what to do.
 */
final class LoadFailure {
  private static final String FOLDER_ADVICE = " Extract into another folder with -D"
      + VelmoraNatives.NATIVES_DIR_PROPERTY + "=<a folder of yours on a file system that allows"
      + " running programs>, or load an installed library instead of extracting with -D"
      + VelmoraNatives.LIBRARY_PROPERTY + "=<full path of the installed library>.";

  private LoadFailure() {}

  /** The extraction folder's parent cannot be used: says which, why, and both properties. */
  static UnsatisfiedLinkError folderRefused(Path folder, String why, Throwable cause) {
    UnsatisfiedLinkError error = new UnsatisfiedLinkError("VelmoraNatives: cannot extract the"
        + " natives into " + folder + ": " + why + "." + FOLDER_ADVICE);
    error.initCause(cause);
    return error;
  }

  /**
   * Explains a failed {@code System.load} of {@code file}. {@code extractedInto}: the private
   * folder it was extracted into, or null for an installed file. {@code canlib}: the CANlib chosen,
   * when {@code file} is VelmoraJava itself (whose dependency is CANlib), else null.
   */
  static UnsatisfiedLinkError explain(UnsatisfiedLinkError e, String file, Path extractedInto,
      VelmoraNatives.Canlib canlib, NativePlatform platform) {
    String message = String.valueOf(e.getMessage());
    String explained;
    if (message.contains("failed to map segment") || message.contains("Operation not permitted")) {
      Path folder = extractedInto != null ? extractedInto : Paths.get(file).getParent();
      explained = "VelmoraNatives: cannot load " + file + ": the system refused to run code from"
          + " the folder " + folder + " (" + whyRefused(folder) + ")." + FOLDER_ADVICE;
    } else if (canlib == VelmoraNatives.Canlib.SYSTEM && missingCanlib(message, platform)) {
      explained = "VelmoraNatives: the system's CANlib (" + platform.canlibFileName()
          + ") was not found. " + platform.libraryFileName(VelmoraNatives.LIBRARY_NAME)
          + " runs on Kvaser's CANlib and the system's library loader finds none: install"
          + " Kvaser's CANlib (" + installHint(platform) + "), or run on the virtual CANlib"
          + " carried with this library: VelmoraNatives.load(VelmoraNatives.Canlib.VIRTUAL) or -D"
          + VelmoraNatives.CANLIB_PROPERTY + "=virtual.";
    } else {
      explained = "VelmoraNatives: cannot load " + file + ": " + message;
    }
    UnsatisfiedLinkError error = new UnsatisfiedLinkError(explained);
    error.initCause(e);
    return error;
  }

  private static boolean missingCanlib(String message, NativePlatform platform) {
    if (platform.isWindows()) return message.contains("Can't find dependent libraries");
    return message.contains(platform.canlibFileName())
        && message.contains("cannot open shared object file");
  }

  private static String installHint(NativePlatform platform) {
    return platform.isWindows()
        ? "Kvaser's driver puts canlib32.dll into the Windows system folder"
        : "Kvaser's linuxcan puts libcanlib.so.1 where the loader looks; or add its folder to"
            + " LD_LIBRARY_PATH";
  }

  /** Why the folder refuses code: its mount's noexec flag where the system shows it. */
  private static String whyRefused(Path folder) {
    String mountPoint = noexecMountOf(folder);
    return mountPoint != null
        ? "its file system, mounted at " + mountPoint + ", is mounted noexec"
        : "its file system does not allow running programs from it, e.g. mounted noexec";
  }

  // Linux only: the longest mount point in /proc/self/mountinfo holding the folder, if noexec.
  private static String noexecMountOf(Path folder) {
    List<String> lines;
    String path;
    try {
      lines = Files.readAllLines(Paths.get("/proc/self/mountinfo"), StandardCharsets.UTF_8);
      path = folder.toRealPath().toString();
    } catch (IOException | RuntimeException e) {
      return null;
    }
    String best = null;
    boolean bestNoexec = false;
    for (String line : lines) {
      String[] fields = line.split(" ");
      if (fields.length < 6) continue;
      String mountPoint = fields[4].replace("\\040", " ");
      boolean holds =
          path.equals(mountPoint) || mountPoint.equals("/") || path.startsWith(mountPoint + "/");
      if (holds && (best == null || mountPoint.length() >= best.length())) {
        best = mountPoint;
        bestNoexec = ("," + fields[5] + ",").contains(",noexec,");
      }
    }
    return bestNoexec ? best : null;
  }
}
