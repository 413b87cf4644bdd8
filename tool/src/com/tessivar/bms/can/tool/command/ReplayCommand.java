package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.tool.Arguments;
import com.tessivar.bms.can.tool.BitRateOption;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.log.CanLogReader;
import com.tessivar.bms.can.tool.log.InterfaceNames;
import com.tessivar.bms.can.tool.log.LogFile;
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
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

/**
 * {@code replay}: sends a candump or Vector ASC log onto the bus with the spacing it recorded. The
 * whole log is read, checked and mapped to channels, and every channel opened, before the first
 * frame goes out; then it is read again to be sent, so memory does not grow with the log.
 */
@Command(name = "replay", mixinStandardHelpOptions = true,
    description = {"Send a candump or Vector ASC log onto the bus as it was recorded.",
        "Classic CAN data frames, with the spacing they were logged with. The whole file is"
            + " checked first: a line that cannot be sent stops it with FILE:LINE and the reason,"
            + " and nothing is sent. By default interface canN (candump) goes to channel N, and"
            + " ASC channel K to channel K-1."})
public final class ReplayCommand implements Callable<Integer> {
  private static final String CHANGED_ADVICE =
      " Replay a copy that nothing writes to (a log being written is read twice: to check it,"
      + " then to send it).";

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

  private Map<String, Integer> explicitMap;
  private long sentFrames;

  public ReplayCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    int bitrateValue = bitRateOption.bitrate();
    Arguments.checkRange("--loops", loops, 0, Integer.MAX_VALUE);
    if (!(speed > 0 && speed <= 1e6)) {
      throw new UsageException("bad --speed '" + speed + "': give a factor above 0, e.g. 2 or 0.5");
    }
    explicitMap = parseMaps();
    try (LogFile log = LogFile.open(file)) {
      // Pass one checks every line and keeps only the count and the channels, so no frame goes
      // out of a log that fails on a later line, and memory does not grow with the log.
      Set<Integer> needed = new TreeSet<>();
      long frameCount = 0;
      try (CanLogReader reader = log.read()) {
        for (LoggedFrame logged = reader.next(); logged != null; logged = reader.next()) {
          // A long check ends at Ctrl-C too; nothing is open yet.
          if (context.stop.requested()) return VelmoraCan.EXIT_OK;
          needed.add(schedule(reader.format(), logged).channel());
          frameCount++;
        }
        if (frameCount == 0) {
          throw new UsageException(file + ": no frames to replay"
              + (reader.linesRead() == 0 ? " (the file is empty)" : ""));
        }
      }
      if (!log.unchanged()) {
        throw new UsageException(
            file + " changed while it was checked; nothing was sent." + CHANGED_ADVICE);
      }
      return replay(log, frameCount, needed, bitrateValue);
    }
  }

  private int replay(LogFile log, long frameCount, Set<Integer> needed, int bitrateValue)
      throws Exception {
    Map<Integer, CanChannel> channels = new TreeMap<>();
    AutoCloseable closeChannels = () -> closeAll(channels);
    try (closeChannels) {
      for (int channel : needed) {
        channels.put(channel, context.openChannel(channel, bitrateValue, false));
      }
      long startNanos = System.nanoTime();
      Replayer.Log passes = () -> new CheckedPass(log, frameCount, needed);
      Replayer.replay(passes, loops, new ReplayPacer(speed), !noTiming, context.stop, frame -> {
        SendCommand.send(channels.get(frame.channel()), frame.frame());
        sentFrames++;
      });
      double seconds = (System.nanoTime() - startNanos) / 1e9;
      context.out.printf(Locale.ROOT, "%s: sent %d frames from %s on channel%s %s in %.3f s%s%n",
          ToolContext.PROGRAM, sentFrames, file, channels.size() == 1 ? "" : "s",
          String.join(", ", channels.keySet().stream().map(String::valueOf).toList()), seconds,
          context.stop.requested() ? " (stopped)" : "");
    }
    return VelmoraCan.EXIT_OK;
  }

  /**
   * A pass that sends: the log read again, which must give exactly the frames the check saw. A
   * change in between (another size or time, another frame count, a line that no longer reads)
   * stops the replay, saying how many frames went out.
   */
  private final class CheckedPass implements Replayer.Pass {
    private final long frameCount;
    private final Set<Integer> channels;
    private final CanLogReader reader;
    private long read;

    CheckedPass(LogFile log, long frameCount, Set<Integer> channels) throws UsageException {
      this.frameCount = frameCount;
      this.channels = channels;
      if (!log.unchanged()) throw changed("its size or modification time is not what was checked");
      this.reader = log.read();
    }

    @Override
    public ScheduledFrame next() throws UsageException {
      ScheduledFrame frame;
      try {
        LoggedFrame logged = reader.next();
        frame = logged == null ? null : schedule(reader.format(), logged);
      } catch (UsageException e) {
        throw changed(e.getMessage());
      }
      if (frame == null) {
        if (read != frameCount) throw changed(read + " frames, " + frameCount + " when checked");
        return null;
      }
      if (++read > frameCount) throw changed("more frames than the " + frameCount + " checked");
      if (!channels.contains(frame.channel())) {
        throw changed("a frame for channel " + frame.channel() + ", which was not opened");
      }
      return frame;
    }

    @Override
    public void close() throws UsageException {
      reader.close();
    }
  }

  private UsageException changed(String what) {
    return new UsageException(file + " changed while it was replayed (" + what + "); stopped after "
        + sentFrames + " frames." + CHANGED_ADVICE);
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

  /**
   * Binds a logged frame to its channel; a frame this library cannot send (remote, error, CAN FD)
   * or an unmapped interface fails on its line.
   */
  private ScheduledFrame schedule(CanLogReader.Format format, LoggedFrame logged)
      throws UsageException {
    if (!logged.isData()) throw LogProblem.at(file, logged.line(), logged.unsendable());
    Integer channel = explicitMap.get(logged.source());
    if (channel == null) channel = defaultChannel(format, logged.source());
    if (channel == null) {
      String what = format == CanLogReader.Format.ASC ? "ASC channel" : "interface";
      throw LogProblem.at(file, logged.line(),
          "unknown " + what + " '" + logged.source() + "'; map it to a channel with --map "
              + logged.source() + "=N");
    }
    return new ScheduledFrame(channel, logged.offsetNanos(), logged.frame());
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
