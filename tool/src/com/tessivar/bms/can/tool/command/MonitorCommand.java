package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.tool.Arguments;
import com.tessivar.bms.can.tool.BitRateOption;
import com.tessivar.bms.can.tool.OutputClosedException;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.bus.Deadline;
import com.tessivar.bms.can.tool.bus.PollBackoff;
import com.tessivar.bms.can.tool.monitor.MonitorScreen;
import com.tessivar.bms.can.tool.monitor.MonitorTable;
import com.tessivar.bms.can.tool.monitor.PlainMonitorScreen;
import com.tessivar.bms.can.tool.monitor.TerminalMonitorScreen;
import com.tessivar.bms.can.tool.signals.SignalDatabase;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

/**
 * {@code monitor}: a live table of the identifiers on one or more channels, redrawn in place on a
 * terminal, printed as plain text at an interval otherwise.
 */
@Command(name = "monitor", mixinStandardHelpOptions = true,
    description = {"A live table of the identifiers on one or more channels.",
        "One row per channel and identifier: last data (changed bytes marked *), count, mean"
            + " period, time since last seen. On a terminal it is redrawn in place; keys: c clear"
            + " counts, d drop rows not seen for a second, q quit. When standard output is not a"
            + " terminal, the table is printed as plain text every --interval.",
        "With --dbc, rows of the messages the database knows are named by the message and"
            + " followed by their signals: the last value of each, with unit and label, marked *"
            + " when the last frame that carried it changed it."})
public final class MonitorCommand implements Callable<Integer> {
  private static final long DROP_KEY_AGE_NANOS = 1_000_000_000L;

  private final ToolContext context;

  @Option(names = {"-c", "--channel"}, paramLabel = "N",
      description = "CANlib channel to watch; repeat for more (default: 0)")
  private List<Integer> channelNumbers = new ArrayList<>();

  @Mixin private BitRateOption bitRateOption;

  @Option(names = {"-i", "--interval"}, paramLabel = "MS",
      description = "redraw every MS (default: 250 on a terminal, 1000 otherwise)")
  private Integer intervalMs;

  @Option(names = {"--stale"}, paramLabel = "SECONDS",
      description = "drop rows not seen for this long (default: keep them)")
  private String stale;

  @Option(names = {"-t", "--time"}, paramLabel = "SECONDS",
      description = "stop after this time (default: at q or Ctrl-C)")
  private String time;

  @Option(names = {"-a", "--all-bytes"}, description = "show all 8 data bytes (see dump --help)")
  private boolean allBytes;

  @Option(names = {"--dbc"}, paramLabel = "FILE",
      description = "name the rows of the messages this CAN database (DBC) knows and show their"
          + " signals; their frames take the database's length")
  private Path dbc;

  public MonitorCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    if (channelNumbers.isEmpty()) channelNumbers.add(0);
    // A channel named twice is watched once: two handles on it would count every frame twice.
    channelNumbers = new ArrayList<>(new LinkedHashSet<>(channelNumbers));
    for (int number : channelNumbers)
      Arguments.checkRange("--channel", number, 0, Integer.MAX_VALUE);
    int bitrateValue = bitRateOption.bitrate();
    Deadline deadline = time == null ? Deadline.never()
                                     : Deadline.afterMillis(Arguments.parseSeconds("--time", time));
    long staleNanos = stale == null ? -1 : Arguments.parseSeconds("--stale", stale) * 1_000_000L;
    boolean onTerminal = System.console() != null;
    long interval = intervalMs != null
        ? Arguments.checkRange("--interval", intervalMs, 10, 3_600_000)
        : onTerminal ? 250
                     : 1000;
    CanDatabase database = dbc == null ? null : SignalDatabase.read(dbc);

    List<CanChannel> channels = new ArrayList<>();
    AutoCloseable closeChannels = () -> {
      for (CanChannel channel : channels) channel.close();
    };
    try (closeChannels) {
      for (int number : channelNumbers) {
        channels.add(context.openChannel(number, bitrateValue, allBytes));
      }
      try (MonitorScreen screen = onTerminal ? TerminalMonitorScreen.open(context.out, context.stop)
                                             : new PlainMonitorScreen(context.out)) {
        watch(channels, new MonitorTable(database), screen, interval * 1_000_000L, staleNanos,
            deadline);
      }
    }
    return VelmoraCan.EXIT_OK;
  }

  private void watch(List<CanChannel> channels, MonitorTable table, MonitorScreen screen,
      long intervalNanos, long staleNanos, Deadline deadline) throws Exception {
    long startNanos = System.nanoTime();
    long nextDraw = startNanos + intervalNanos;
    while (!context.stop.requested() && !deadline.expired()) {
      boolean received = false;
      for (CanChannel channel : channels) {
        for (CanFrame frame = channel.poll(); frame != null; frame = channel.poll()) {
          table.add(channel.number(), frame, System.nanoTime());
          received = true;
        }
      }
      long now = System.nanoTime();
      if (now - nextDraw >= 0) {
        if (staleNanos > 0) table.dropOlderThan(staleNanos, now);
        screen.show(
            title(table, now - startNanos, screen.readsKeys()), table.header(), table.lines(now));
        // A reader gone (| head) ends the monitor, as it ends candump.
        OutputClosedException.check(context.out);
        nextDraw = Math.max(nextDraw + intervalNanos, now);
      }
      // Waiting for a key is the pause between polls; never past the next redraw.
      // A frame's time is when it is read, so the periods shown need brisk polls.
      long pauseMillis = received ? 1 : PollBackoff.TIME_STAMPING_PAUSE_MS;
      pauseMillis = Math.max(1, Math.min(pauseMillis, (nextDraw - System.nanoTime()) / 1_000_000));
      switch (screen.readKey(pauseMillis)) {
        case 'c':
          table.clearCounts();
          break;
        case 'd':
          table.dropOlderThan(DROP_KEY_AGE_NANOS, System.nanoTime());
          break;
        case 'q':
          return;
        default:
          break;
      }
    }
  }

  private String title(MonitorTable table, long elapsedNanos, boolean keys) {
    return String.format(Locale.ROOT, "%s monitor: channel%s %s at %s, %.1f s, %d ids, %d frames%s",
        ToolContext.PROGRAM, channelNumbers.size() == 1 ? "" : "s",
        String.join(", ", channelNumbers.stream().map(String::valueOf).toList()),
        bitRateOption.bitrate, elapsedNanos / 1e9, table.rowCount(), table.frameCount(),
        keys ? "   c clear, d drop stale, q quit" : "");
  }
}
