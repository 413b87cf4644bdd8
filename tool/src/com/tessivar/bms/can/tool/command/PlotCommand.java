package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.tool.Arguments;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.log.LogFile;
import com.tessivar.bms.can.tool.plot.SignalPlot;
import com.tessivar.bms.can.tool.plot.SignalTraces;
import com.tessivar.bms.can.tool.signals.SignalDatabase;
import com.tessivar.bms.can.tool.signals.SignalReference;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

/**
 * {@code plot}: signals of a log over time, as a PNG or SVG chart. The log is read twice (its time
 * span, then its values), and each signal keeps only a minimum and a maximum per pixel column, so
 * a long log plots in the same memory and no peak is lost.
 */
@Command(name = "plot", mixinStandardHelpOptions = true,
    description = {"Chart signals of a candump or ASC log over time, as PNG or SVG.",
        "The log is decoded through a CAN database (--dbc).",
        "One panel per unit on a shared time axis (seconds from the log's first frame), a legend"
            + " naming each signal. Every pixel column shows the minimum and maximum of the"
            + " samples it covers, so no peak is lost in a long log."})
public final class PlotCommand implements Callable<Integer> {
  private static final int MIN_SIZE = 200;
  private static final int MAX_SIZE = 10000;
  private static final int HEIGHT_PER_PANEL = 260;
  private static final int HEIGHT_OF_TITLES_AND_LEGEND = 160;

  private final ToolContext context;

  @Option(names = "--dbc", required = true, paramLabel = "FILE",
      description = "the CAN database (DBC) to decode with")
  private Path dbc;

  @Parameters(paramLabel = "LOG", description = "the log: candump's format or ASC")
  private Path logFile;

  @Option(names = {"-s", "--signal"}, required = true, paramLabel = "MESSAGE.SIGNAL",
      description = "a signal to plot; repeat for more. A bare SIGNAL will do where only one"
          + " message has it")
  private List<String> signalNames = new ArrayList<>();

  @Option(names = {"-o", "--output"}, required = true, paramLabel = "FILE",
      description = "the chart to write: FILE.png or FILE.svg")
  private Path output;

  @Option(names = "--width", paramLabel = "PIXELS",
      description = "the chart's width (default: ${DEFAULT-VALUE})")
  private int width = 1200;

  @Option(names = "--height", paramLabel = "PIXELS",
      description = "the chart's height (default: " + HEIGHT_OF_TITLES_AND_LEGEND + " + "
          + HEIGHT_PER_PANEL + " per unit)")
  private Integer height;

  public PlotCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    Arguments.checkRange("--width", width, MIN_SIZE, MAX_SIZE);
    if (height != null) Arguments.checkRange("--height", height, MIN_SIZE, MAX_SIZE);
    CanDatabase database = SignalDatabase.read(dbc);
    List<SignalReference> signals = new ArrayList<>();
    for (String name : signalNames) {
      signals.add(SignalReference.resolve(database, "--signal", name));
    }
    long units = signals.stream().map(signal -> signal.signal().unit().strip()).distinct().count();
    int chartHeight = height != null
        ? height
        : (int) Math.min(MAX_SIZE, HEIGHT_OF_TITLES_AND_LEGEND + HEIGHT_PER_PANEL * units);
    try (LogFile log = LogFile.open(logFile)) {
      List<SignalTraces.Trace> traces =
          SignalPlot.write(database, dbc, log, signals, output, width, chartHeight);
      for (SignalTraces.Trace trace : traces) {
        if (trace.columns().samples() == 0) {
          context.err.println(ToolContext.PROGRAM + ": " + trace.signal().qualifiedName()
              + " has no value in " + logFile + " (its multiplexer never selects it, or its"
              + " frames end before it)");
        }
      }
    }
    return VelmoraCan.EXIT_OK;
  }
}
