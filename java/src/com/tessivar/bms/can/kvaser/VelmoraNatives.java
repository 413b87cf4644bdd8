package com.tessivar.bms.can.kvaser;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * Loads the native library {@code VelmoraJava}, and the CANlib it runs on, for the {@link Velmora}
 * class. A program calls {@link #load()} (or {@link #load(Canlib)}) once, before its first
 * {@code Velmora} call; later calls with the same choice do nothing.
 *
 * <p>From the jar that carries the natives, the files for the running OS and architecture are
 * extracted into a new private folder (owner-only, unpredictable name), checked against the
 * checksums recorded when the jar was built, and loaded by full path. From a jar without natives
 * (the Debian package's), the library installed on {@code java.library.path} is loaded.
 *
 * <p>Which CANlib: by default the system's (Kvaser's {@code libcanlib.so.1} / {@code canlib32.dll},
 * found by the system's library loader). {@link Canlib#VIRTUAL}, or {@code
 * -Dvelmora.canlib=virtual}, loads the virtual CANlib carried beside the library first, by full
 * path, so that the library's dependency resolves to it: the system's loader reuses an already
 * loaded library of that name.
 *
 * <p>System properties:
 * <ul>
 *   <li>{@code velmora.canlib}: {@code system} (default), {@code virtual} or {@code socketcan};
 * read by {@link #load()} only. <li>{@code velmora.natives.dir}: the folder in which the private
 * extraction folder is made (default {@code java.io.tmpdir}); for a temporary folder mounted {@code
 * noexec}. <li>{@code velmora.library}: the path of an installed {@code libVelmoraJava.so} /
 *       {@code VelmoraJava.dll} to load instead of extracting; a virtual CANlib is then looked for
 *       in its folder's {@code virtual/} or in {@code ../velmora/virtual/}.
 * </ul>
 *
 * <p>The natives bind to this class's class loader, so {@code Velmora} must come from the same
 * one. A {@code Velmora} class that calls {@code System.loadLibrary("VelmoraJava")} itself still
 * needs the library on {@code java.library.path}.
 */
public final class VelmoraNatives {
  /** The CANlib that {@code VelmoraJava} runs on. */
  public enum Canlib {
    /** Kvaser's CANlib as installed on the machine, found by the system's library loader. */
    SYSTEM,
    /** The virtual CANlib over a simulated bus, carried beside the library. */
    VIRTUAL,
    /** A CANlib over Linux SocketCAN, where carried beside the library. */
    SOCKETCAN;

    /** The folder name beside the library, and the value of {@code velmora.canlib}. */
    public String folderName() { return name().toLowerCase(Locale.ROOT); }

    static Canlib fromPropertyValue(String value) {
      for (Canlib canlib : values()) {
        if (canlib.folderName().equals(value.trim().toLowerCase(Locale.ROOT))) return canlib;
      }
      throw new IllegalArgumentException("VelmoraNatives: " + CANLIB_PROPERTY + "=" + value
          + " is not a CANlib choice; use system, virtual or socketcan");
    }
  }

  /** System property choosing the CANlib for {@link #load()}. */
  public static final String CANLIB_PROPERTY = "velmora.canlib";
  /** System property naming the folder to extract into instead of {@code java.io.tmpdir}. */
  public static final String NATIVES_DIR_PROPERTY = "velmora.natives.dir";
  /** System property naming an installed library to load instead of extracting. */
  public static final String LIBRARY_PROPERTY = "velmora.library";

  static final String LIBRARY_NAME = "VelmoraJava";
  static final String PRODUCT_NATIVES = "/com/tessivar/bms/can/kvaser/natives/";

  private static Canlib loadedCanlib;
  // A provider stays in the process even when VelmoraJava then failed to load, and the system's
  // loader would hand it to any later VelmoraJava: a retry may only choose the same CANlib.
  private static Canlib loadedProvider;
  private static final Set<String> loadedTestSupport = new HashSet<>();

  private VelmoraNatives() {}

  /** Loads the natives with the CANlib named by {@code velmora.canlib} (default: the system's). */
  public static synchronized void load() {
    String choice = System.getProperty(CANLIB_PROPERTY);
    load(choice == null || choice.trim().isEmpty() ? Canlib.SYSTEM
                                                   : Canlib.fromPropertyValue(choice));
  }

  /**
   * Loads the natives with the given CANlib. A second call with the same choice does nothing; one
   * with another choice throws {@link IllegalStateException}, since a process can hold one CANlib.
   *
   * @throws UnsatisfiedLinkError with a message saying what is missing and what to do
   */
  public static synchronized void load(Canlib canlib) {
    if (canlib == null) throw new NullPointerException("canlib");
    if (loadedCanlib != null) {
      if (loadedCanlib == canlib) return;
      throw new IllegalStateException("VelmoraNatives: VelmoraJava is already loaded on the "
          + loadedCanlib.folderName() + " CANlib; a process runs on one CANlib, so it cannot"
          + " switch to the " + canlib.folderName() + " one");
    }
    if (loadedProvider != null && loadedProvider != canlib) {
      throw new IllegalStateException("VelmoraNatives: the " + loadedProvider.folderName()
          + " CANlib is already in this process from an earlier load that failed; VelmoraJava"
          + " would run on it, so load again with that choice, or start a new process");
    }
    NativePlatform platform = NativePlatform.current();
    String installed = System.getProperty(LIBRARY_PROPERTY);
    if (installed != null && !installed.trim().isEmpty()) {
      loadInstalled(Paths.get(installed.trim()), canlib, platform);
    } else {
      NativesIndex index = NativesIndex.read(VelmoraNatives.class, PRODUCT_NATIVES);
      if (index == null) {
        loadFromLibraryPath(canlib, platform);
      } else {
        loadFromJar(VelmoraNatives.class, index, LIBRARY_NAME, canlib, platform);
      }
    }
    loadedCanlib = canlib;
  }

  /**
   * Loads what the test support ({@code VirtualCanlib}) needs: from the released jars, the natives
   * on the virtual CANlib, then the test support's own library from its jar; without natives in the
   * jars, the test support's library from {@code java.library.path}, after the installed virtual
   * CANlib and VelmoraJava where those are installed beside it. Called by {@code VirtualCanlib}
   * itself, which names where its jar keeps its natives.
   *
   * @param owner a class of the test support's jar, through which its natives are read
   * @param nativesFolder the resource folder (ending in '/') holding the jar's {@code SHA256SUMS}
   *     and platform folders
   * @param libraryName the test support's JNI library, e.g. {@code VirtualCanlibJava}
   */
  public static synchronized void loadTestSupport(
      Class<?> owner, String nativesFolder, String libraryName) {
    if (owner == null) throw new NullPointerException("owner");
    if (nativesFolder == null) throw new NullPointerException("nativesFolder");
    if (libraryName == null) throw new NullPointerException("libraryName");
    if (loadedTestSupport.contains(libraryName)) return;
    NativesIndex index = NativesIndex.read(owner, nativesFolder);
    if (index == null) {
      // Installed: the test support's library needs libcanlib.so.1 too, and the system's loader
      // would find the system's; the installed virtual one, loaded first, is what it must steer.
      if (loadedCanlib == null && installedVirtualCanlib(NativePlatform.current())) {
        load(Canlib.VIRTUAL);
      }
      System.loadLibrary(libraryName);
    } else {
      if (loadedCanlib != null && loadedCanlib != Canlib.VIRTUAL) {
        throw new IllegalStateException("VelmoraNatives: the test support steers the virtual"
            + " CANlib, but VelmoraJava is already loaded on the " + loadedCanlib.folderName()
            + " one; load with VelmoraNatives.Canlib.VIRTUAL (or leave the loading to"
            + " VirtualCanlib)");
      }
      load(Canlib.VIRTUAL);
      loadFromJar(owner, index, libraryName, null, NativePlatform.current());
    }
    loadedTestSupport.add(libraryName);
  }

  /**
   * Loads {@code libraryName} from the natives {@code index} lists: checks the jar carries this
   * platform, extracts the chosen provider's files and the library into a new private folder,
   * checks each against the recorded checksum, loads the provider first, then the library, and
   * removes the folder. {@code canlib}: the CANlib chosen when the library is VelmoraJava, null
   * for a library that brings no provider.
   */
  private static void loadFromJar(Class<?> owner, NativesIndex index, String libraryName,
      Canlib canlib, NativePlatform platform) {
    if (!index.platforms().contains(platform.name())) {
      throw new UnsatisfiedLinkError(unsupportedPlatform(platform, index, libraryName));
    }
    if (platform.isLinuxArm()) {
      String refusal = ArmFloatAbi.softFloatRefusal(Paths.get(ArmFloatAbi.RUNNING_EXECUTABLE));
      if (refusal != null) throw new UnsatisfiedLinkError("VelmoraNatives: " + refusal);
    }
    List<String> providerEntries = new ArrayList<>();
    if (canlib != null && canlib != Canlib.SYSTEM) {
      providerEntries.addAll(index.entriesUnder(platform.name() + "/" + canlib.folderName() + "/"));
      if (providerEntries.isEmpty()) {
        throw new UnsatisfiedLinkError("VelmoraNatives: this jar carries no " + canlib.folderName()
            + " CANlib for " + platform.name() + "; choose another with " + CANLIB_PROPERTY);
      }
    }
    String libraryEntry = platform.name() + "/" + platform.libraryFileName(libraryName);
    Path folder = NativesFolder.create(platform);
    List<Path> providers = new ArrayList<>();
    for (String entry : providerEntries) {
      providers.add(NativesFolder.extract(owner, index, entry, folder));
    }
    Path library = NativesFolder.extract(owner, index, libraryEntry, folder);
    try {
      for (Path provider : providers) {
        loadFile(provider, folder, platform);
        loadedProvider = canlib;
      }
      loadLibraryFile(library, folder, canlib, platform);
    } catch (UnsatisfiedLinkError e) {
      NativesFolder.discard(folder);
      throw e;
    }
    NativesFolder.removeAfterLoad(folder, platform);
  }

  /** The library named by {@code velmora.library}, or found on {@code java.library.path}. */
  private static void loadInstalled(Path library, Canlib canlib, NativePlatform platform) {
    if (!Files.isRegularFile(library)) {
      throw new UnsatisfiedLinkError("VelmoraNatives: " + LIBRARY_PROPERTY + " names " + library
          + ", which is no file; give the full path of an installed "
          + platform.libraryFileName(LIBRARY_NAME));
    }
    if (canlib != Canlib.SYSTEM) {
      loadFile(installedProvider(library.toAbsolutePath(), canlib, platform), null, platform);
      loadedProvider = canlib;
    }
    loadLibraryFile(library.toAbsolutePath(), null, canlib, platform);
  }

  private static void loadFromLibraryPath(Canlib canlib, NativePlatform platform) {
    if (canlib == Canlib.SYSTEM) {
      try {
        System.loadLibrary(LIBRARY_NAME);
      } catch (UnsatisfiedLinkError e) {
        throw LoadFailure.explain(
            e, platform.libraryFileName(LIBRARY_NAME), null, canlib, platform);
      }
      return;
    }
    Path library = findOnLibraryPath(platform.libraryFileName(LIBRARY_NAME));
    if (library == null) {
      throw new UnsatisfiedLinkError("VelmoraNatives: this jar carries no natives and "
          + platform.libraryFileName(LIBRARY_NAME) + " is not on java.library.path ("
          + System.getProperty("java.library.path") + "); use the jar with the natives inside,"
          + " install the library, or name it with -D" + LIBRARY_PROPERTY + "=<path>");
    }
    loadInstalled(library, canlib, platform);
  }

  private static Path findOnLibraryPath(String fileName) {
    for (String folder : System.getProperty("java.library.path", "").split(File.pathSeparator)) {
      Path candidate = Paths.get(folder.isEmpty() ? "." : folder, fileName).toAbsolutePath();
      if (Files.isRegularFile(candidate)) return candidate;
    }
    return null;
  }

  /** An installed provider: in the library's folder, or the Linux install layout beside jni/. */
  private static Path installedProvider(Path library, Canlib canlib, NativePlatform platform) {
    Path[] candidates = installedProviderCandidates(library, canlib, platform);
    for (Path candidate : candidates) {
      if (Files.isRegularFile(candidate)) return candidate;
    }
    throw new UnsatisfiedLinkError("VelmoraNatives: no " + canlib.folderName() + " CANlib beside "
        + library + " (looked for " + candidates[0] + " and " + candidates[1]
        + "); install it there or choose the system's CANlib");
  }

  private static Path[] installedProviderCandidates(
      Path library, Canlib canlib, NativePlatform platform) {
    Path folder = library.getParent();
    String file = platform.canlibFileName();
    return new Path[] {folder.resolve(canlib.folderName()).resolve(file),
        folder.resolveSibling("velmora").resolve(canlib.folderName()).resolve(file)};
  }

  /**
   * Whether the libraries on java.library.path come with an installed virtual CANlib (the install
   * layout; a build tree has none).
   */
  private static boolean installedVirtualCanlib(NativePlatform platform) {
    Path library = findOnLibraryPath(platform.libraryFileName(LIBRARY_NAME));
    if (library == null) return false;
    for (Path candidate : installedProviderCandidates(library, Canlib.VIRTUAL, platform)) {
      if (Files.isRegularFile(candidate)) return true;
    }
    return false;
  }

  /** Loads a provider or a JNI library by full path. */
  private static void loadFile(Path file, Path extractedInto, NativePlatform platform) {
    loadLibraryFile(file, extractedInto, null, platform);
  }

  /** Loads by full path; {@code canlib}: the CANlib chosen when {@code library} is VelmoraJava. */
  private static void loadLibraryFile(
      Path library, Path extractedInto, Canlib canlib, NativePlatform platform) {
    try {
      System.load(library.toString());
    } catch (UnsatisfiedLinkError e) {
      throw LoadFailure.explain(e, library.toString(), extractedInto, canlib, platform);
    }
  }

  private static String unsupportedPlatform(
      NativePlatform platform, NativesIndex index, String what) {
    return "VelmoraNatives: no " + what + " natives for this platform, " + platform.describe()
        + " (" + platform.name() + "); this jar carries " + String.join(", ", index.platforms())
        + ". Build the library for it and name it with -D" + LIBRARY_PROPERTY + "=<path>";
  }
}
