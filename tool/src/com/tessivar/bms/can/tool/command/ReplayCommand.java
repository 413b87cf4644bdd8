package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.tool.Arguments;
import com.tessivar.bms.can.tool.BitRateOption;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.log.CanLogReader;
import com.tessivar.bms.can.tool.log.InterfaceNames;
import com.tessivar.bms.can.tool.log.LogProblem;
import com.tessivar.bms.can.tool.log.LoggedFrame;
import com.tessivar.bms.can.tool.replay.ReplayPacer;
import com.tessivar.bms.can.tool.replay.Replayer;
import com.tessivar.bms.can.tool.replay.ScheduledFrame;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

/**
 * {@code replay}: sends a candump or Vector ASC log onto the bus with the spacing it recorded. The
 * whole log is read, checked and mapped to channels, and every channel opened, before the first
 * frame goes out.
 */
@Command(name = "replay", mixinStandardHelpOptions = true,
    description = {"Send a candump or Vector ASC log onto the bus as it was recorded.",
        "Classic CAN data frames, with the spacing they were logged with. The whole file is"
            + " checked first: a line that cannot be sent stops it with FILE:LINE and the reason,"
            + " and nothing is sent. By default interface canN (candump) goes to channel N, and"
            + " ASC channel K to channel K-1."})
public final class ReplayCommand implements Callable<Integer> {
  private final ToolContext context;

  @Parameters(paramLabel = "FILE", description = "the log: candump's format or ASC")
  private Path file;

  @Option(names = {"-m", "--map"}, paramLabel = "LOGGED=N",
      description = "send what the log has on interface LOGGED (candump) or ASC channel LOGGED"
          + " on channel N; repeat for each, e.g. -m vcan0=1 -m can1=0")
  private List<String> maps = new ArrayList<>();

  @Mixin private BitRateOption bitRateOption;

  @Option(names = {"-s", "--speed"}, paramLabel = "FACTOR",
      description = "play FACTOR times as fast as logged, e.g. 2 or 0.5 (default: 1)")
  private double speed = 1;

  @Option(names = {"-l", "--loops"}, paramLabel = "N",
      description = "play the log N times; 0 means until Ctrl-C (default: ${DEFAULT-VALUE})")
  private int loops = 1;

  @Option(names = {"-t", "--no-timing"},
      description = "send the frames back to back, ignoring their time stamps")
  private boolean noTiming;

  public ReplayCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    int bitrateValue = bitRateOption.bitrate();
    Arguments.checkRange("--loops", loops, 0, Integer.MAX_VALUE);
    if (!(speed > 0 && speed <= 1e6)) {
      throw new UsageException("bad --speed '" + speed + "': give a factor above 0, e.g. 2 or 0.5");
    }
    Map<String, Integer> explicitMap = parseMaps();
    CanLogReader.Log log = CanLogReader.read(file);
    List<ScheduledFrame> frames = schedule(log, explicitMap);

    Map<Integer, CanChannel> channels = new TreeMap<>();
    AutoCloseable closeChannels = () -> closeAll(channels);
    try (closeChannels) {
      for (ScheduledFrame frame : frames) {
        if (!channels.containsKey(frame.channel())) {
          channels.put(frame.channel(), context.openChannel(frame.channel(), bitrateValue, false));
        }
      }
      long startNanos = System.nanoTime();
      long sent = Replayer.replay(frames, loops, new ReplayPacer(speed), !noTiming, context.stop,
          frame -> SendCommand.send(channels.get(frame.channel()), frame.frame()));
      double seconds = (System.nanoTime() - startNanos) / 1e9;
      context.out.printf(Locale.ROOT, "%s: sent %d frames from %s on channel%s %s in %.3f s%s%n",
          ToolContext.PROGRAM, sent, file, channels.size() == 1 ? "" : "s",
          String.join(", ", channels.keySet().stream().map(String::valueOf).toList()), seconds,
          context.stop.requested() ? " (stopped)" : "");
    }
    return VelmoraCan.EXIT_OK;
  }

  private Map<String, Integer> parseMaps() throws UsageException {
    Map<String, Integer> map = new LinkedHashMap<>();
    for (String entry : maps) {
      int equals = entry.lastIndexOf('=');
      String channel = equals < 0 ? "" : entry.substring(equals + 1);
      if (equals <= 0 || !channel.matches("[0-9]{1,9}")) {
        throw new UsageException(
            "bad --map '" + entry + "': give LOGGED=N, e.g. vcan0=1 or, for an ASC log, 1=0");
      }
      map.put(entry.substring(0, equals), Integer.parseInt(channel));
    }
    return map;
  }

  /** Binds every logged frame to a channel; an unmapped interface fails on its first line. */
  private List<ScheduledFrame> schedule(CanLogReader.Log log, Map<String, Integer> explicitMap)
      throws UsageException {
    List<ScheduledFrame> frames = new ArrayList<>();
    for (LoggedFrame logged : log.frames()) {
      Integer channel = explicitMap.get(logged.source());
      if (channel == null) channel = defaultChannel(log.format(), logged.source());
      if (channel == null) {
        String what = log.format() == CanLogReader.Format.ASC ? "ASC channel" : "interface";
        throw LogProblem.at(file, logged.line(),
            "unknown " + what + " '" + logged.source() + "'; map it to a channel with --map "
                + logged.source() + "=N");
      }
      frames.add(new ScheduledFrame(channel, logged.offsetNanos(), logged.frame()));
    }
    return frames;
  }

  private static Integer defaultChannel(CanLogReader.Format format, String source) {
    if (format == CanLogReader.Format.ASC) {
      // Vector counts channels from 1, CANlib from 0.
      int ascChannel = Integer.parseInt(source);
      return ascChannel >= 1 ? ascChannel - 1 : null;
    }
    int channel = InterfaceNames.channelOf(source);
    return channel >= 0 ? channel : null;
  }

  private static void closeAll(Map<Integer, CanChannel> channels) throws Exception {
    Exception failure = null;
    for (CanChannel channel : channels.values()) {
      try {
        channel.close();
      } catch (Exception e) {
        if (failure == null)
          failure = e;
        else
          failure.addSuppressed(e);
      }
    }
    if (failure != null) throw failure;
  }
}
