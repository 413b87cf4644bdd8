package com.tessivar.bms.can.tool;

import com.tessivar.bms.can.kvaser.VelmoraNatives;
import com.tessivar.bms.can.kvaser.VelmoraNatives.Canlib;
import com.tessivar.bms.can.tool.bus.CanChannel;
import java.io.PrintStream;

/**
 * What every command shares: its output streams, the stop request, and the one way to load the
 * library and open channels, which says once which virtual bus the command is on.
 */
public final class ToolContext {
  public static final String PROGRAM = "velmora-can";
  /** The launcher's CANlib options, e.g. "--virtual or --socketcan", for the tool's advice. */
  static final String CANLIB_OPTIONS_PROPERTY = "velmora.canlib.options";

  public final PrintStream out;
  public final PrintStream err;
  public final StopRequest stop;
  private boolean libraryLoaded;
  private boolean busNoticeShown;

  ToolContext(PrintStream out, PrintStream err, StopRequest stop) {
    this.out = out;
    this.err = err;
    this.stop = stop;
  }

  /**
   * The CANlib the launcher chose ({@code velmora.canlib}); the system's where none is named, as
   * the loader takes it. A value the loader does not know never gets past {@link #loadLibrary}.
   */
  static Canlib chosenCanlib() {
    String choice = System.getProperty(VelmoraNatives.CANLIB_PROPERTY, "").trim();
    for (Canlib canlib : Canlib.values()) {
      if (canlib.folderName().equalsIgnoreCase(choice)) return canlib;
    }
    return Canlib.SYSTEM;
  }

  /**
   * Loads VelmoraJava once, through the project's loader as any program using the library does:
   * the launcher names the library (velmora.library) and the CANlib (velmora.canlib). The loader's
   * message says what is missing and what to do; the tool adds its own options for our CANlibs.
   */
  public void loadLibrary() throws Exception {
    if (libraryLoaded) return;
    try {
      VelmoraNatives.load();
    } catch (UnsatisfiedLinkError e) {
      throw new Exception(loadFailureMessage(e.getMessage(), chosenCanlib(),
                              System.getProperty(CANLIB_OPTIONS_PROPERTY, "--virtual")),
          e);
    } catch (IllegalArgumentException e) { // a velmora.canlib the loader does not know
      throw new Exception(e.getMessage(), e);
    }
    libraryLoaded = true;
  }

  /** The loader's message, and on the system's CANlib how this tool chooses one of ours. */
  static String loadFailureMessage(String loaderMessage, Canlib chosen, String options) {
    if (chosen != Canlib.SYSTEM) return loaderMessage;
    return loaderMessage + " " + PROGRAM + " chose the system's CANlib; " + options
        + " chooses one of ours.";
  }

  /** Opens a channel for a command that meets other programs on the bus. */
  public CanChannel openChannel(int number, int bitrate, boolean allBytes) throws Exception {
    loadLibrary();
    if (!busNoticeShown) {
      busNoticeShown = true;
      String notice = VirtualBusNotice.forThisProcess();
      if (notice != null) err.println(PROGRAM + ": " + notice);
    }
    return CanChannel.open(number, bitrate, allBytes);
  }
}
