package com.tessivar.bms.can.tool.plot;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.tool.log.LogFile;
import com.tessivar.bms.can.tool.signals.SignalReference;
import java.nio.file.Path;
import java.util.List;

/** A plot from log to file: the signals' traces, their chart, the PNG or SVG. */
public final class SignalPlot {
  private SignalPlot() {}

  /**
   * Plots {@code signals} of {@code log} into {@code output}, {@code width} by {@code height}
   * pixels; returns the traces, for what the caller says about them.
   */
  public static List<SignalTraces.Trace> write(CanDatabase database, Path databaseFile, LogFile log,
      List<SignalReference> signals, Path output, int width, int height) throws Exception {
    // Charts are drawn off screen; without this, AWT wants a display wherever DISPLAY is set.
    // It must come before the first AWT class reads it.
    System.setProperty("java.awt.headless", "true");
    ChartFile.formatOf(output);
    // A column per pixel of the image: at least one per pixel of the narrower plot area.
    List<SignalTraces.Trace> traces = SignalTraces.read(database, log, signals, width);
    String title = String.valueOf(log.shown().getFileName());
    String subtitle = "decoded with " + databaseFile.getFileName();
    ChartFile.write(SignalChart.of(title, subtitle, traces), output, width, height);
    return traces;
  }
}
