package com.tessivar.bms.can.kvaser;

import java.util.Locale;

/**
 * The running OS and architecture as the natives jar names its platform folders
 * ({@code linux-x86_64}, {@code windows-x86}, ...), taken from {@code os.name} and {@code os.arch}.
 */
final class NativePlatform {
  private final String osName;
  private final String osArch;
  private final String name;
  private final boolean windows;

  private NativePlatform(String osName, String osArch) {
    this.osName = osName;
    this.osArch = osArch;
    String os = osName.toLowerCase(Locale.ROOT);
    windows = os.startsWith("windows");
    String osPart;
    if (windows) {
      osPart = "windows";
    } else if (os.equals("linux")) {
      osPart = "linux";
    } else if (os.startsWith("mac") || os.startsWith("darwin")) {
      osPart = "macos";
    } else {
      osPart = os.replaceAll("[^a-z0-9]", "");
    }
    name = osPart + "-" + archPart(osArch.toLowerCase(Locale.ROOT));
  }

  static NativePlatform current() {
    return new NativePlatform(
        System.getProperty("os.name", "unknown"), System.getProperty("os.arch", "unknown"));
  }

  // The JVMs' names for one architecture differ (amd64 / x86_64, i386 / x86, arm / armv7l).
  private static String archPart(String arch) {
    switch (arch) {
      case "amd64":
      case "x86_64":
      case "x86-64":
        return "x86_64";
      case "x86":
      case "i386":
      case "i486":
      case "i586":
      case "i686":
        return "x86";
      case "aarch64":
      case "arm64":
        return "aarch64";
      case "arm":
      case "armv7l":
      case "armhf":
        return "arm";
      default:
        return arch.replaceAll("[^a-z0-9_]", "");
    }
  }

  /** The platform folder's name, e.g. {@code linux-x86_64}. */
  String name() { return name; }

  /** What the JVM reports, for error messages. */
  String describe() { return "os.name " + osName + ", os.arch " + osArch; }

  boolean isWindows() { return windows; }

  /** 32-bit ARM Linux, where the jar's natives are hard-float (armhf) only. */
  boolean isLinuxArm() { return name.equals("linux-arm"); }

  /** The file name of a JNI library on this platform (not the host's, as mapLibraryName gives). */
  String libraryFileName(String library) {
    return windows ? library + ".dll" : "lib" + library + ".so";
  }

  /** The file name under which VelmoraJava links CANlib. */
  String canlibFileName() { return windows ? "canlib32.dll" : "libcanlib.so.1"; }
}
