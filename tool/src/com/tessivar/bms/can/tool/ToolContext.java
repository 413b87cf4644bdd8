package com.tessivar.bms.can.tool;

import com.tessivar.bms.can.kvaser.VelmoraNatives;
import com.tessivar.bms.can.tool.bus.CanChannel;
import java.io.PrintStream;

/**
 * What every command shares: its output streams, the stop request, and the one way to load the
 * library and open channels, which says once which virtual bus the command is on.
 */
public final class ToolContext {
  public static final String PROGRAM = "velmora-can";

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

  /** Loads VelmoraJava once; a failure says how to point the JVM at it. */
  public void loadLibrary() throws Exception {
    if (libraryLoaded) return;
    try {
      if (System.getProperty(VelmoraNatives.LIBRARY_PROPERTY) != null) {
        // The Windows launcher names the DLL: the loader then loads the chosen canlib32.dll by
        // full path first, the one way to choose it over the system folder's.
        VelmoraNatives.load();
      } else {
        System.loadLibrary("VelmoraJava");
      }
    } catch (UnsatisfiedLinkError e) {
      // The launcher says which CANlib it asked for and how to ask for one of ours instead.
      if (String.valueOf(e.getMessage()).contains("libcanlib.so.1")
          && "system".equals(System.getProperty(VirtualBusNotice.PROVIDER_PROPERTY))) {
        throw new Exception("no libcanlib.so.1 found: install Kvaser's CANlib (linuxcan) or add"
                + " its folder to LD_LIBRARY_PATH; or run on one of ours with "
                + System.getProperty("velmora.canlib.options", "--virtual"),
            e);
      }
      throw new Exception("cannot load the VelmoraJava library (" + e.getMessage()
              + "); run the tool through its launcher, or point -Djava.library.path at the folder"
              + " that holds it",
          e);
    }
    libraryLoaded = true;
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
