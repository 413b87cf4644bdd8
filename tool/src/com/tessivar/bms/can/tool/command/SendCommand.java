package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.tool.Arguments;
import com.tessivar.bms.can.tool.BitRateOption;
import com.tessivar.bms.can.tool.ChannelOptions;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.bus.Deadline;
import com.tessivar.bms.can.tool.signals.SignalAssignments;
import com.tessivar.bms.can.tool.signals.SignalDatabase;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

/**
 * {@code send}: sends the given frames in order, or with {@code --dbc} one message encoded from its
 * signals, once or repeatedly at an interval.
 */
@Command(name = "send", mixinStandardHelpOptions = true,
    customSynopsis = {"velmora-can send [OPTIONS] ID#DATA...",
        "       velmora-can send --dbc FILE [OPTIONS] MESSAGE [SIGNAL=VALUE...]"},
    description = {"Send frames, in order, once or --count times --interval apart.",
        "ID is 3 hex digits (standard) or 8 (extended), DATA 0 to 8 bytes in hex: 123#0102"
            + "  18FF50E5#11223344  123#  (dots between bytes are allowed)",
        "With --dbc, one message of the database, at its length, encoded from its signals:"
            + " send --dbc bms.dbc BMS_State ContactorState=Closed StateOfCharge=78.5",
        "A VALUE is a physical value (78.5) or one of the signal's labels (Closed); a signal not"
            + " given takes its GenSigStartValue, or raw 0. SIGNAL may be written"
            + " MESSAGE.SIGNAL."})
public final class SendCommand implements Callable<Integer> {
  // Granularity of the interval's sleep, so that Ctrl-C ends a long interval promptly.
  private static final long STOP_CHECK_MS = 50;

  private final ToolContext context;

  @Mixin private ChannelOptions channelOptions;

  @Mixin private BitRateOption bitRateOption;

  @Option(names = {"-n", "--count"}, paramLabel = "N",
      description = "send the frames N times; 0 means until Ctrl-C (default: ${DEFAULT-VALUE})")
  private int count = 1;

  @Option(names = {"-i", "--interval"}, paramLabel = "MS",
      description = "pause between repetitions (default: ${DEFAULT-VALUE})")
  private int intervalMs = 100;

  @Option(names = {"--dbc"}, paramLabel = "FILE",
      description = "a CAN database (DBC): send MESSAGE, encoded from SIGNAL=VALUE arguments")
  private Path dbc;

  @Parameters(paramLabel = "ID#DATA", arity = "1..*",
      description = "the frames to send; with --dbc: MESSAGE, then SIGNAL=VALUE for each signal"
          + " to set")
  private List<String> frameTexts = new ArrayList<>();

  public SendCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    int channelNumber = channelOptions.channel();
    int bitrate = bitRateOption.bitrate();
    Arguments.checkRange("--count", count, 0, Integer.MAX_VALUE);
    Arguments.checkRange("--interval", intervalMs, 0, Integer.MAX_VALUE);
    List<CanFrame> frames = new ArrayList<>();
    if (dbc != null) {
      frames.add(SignalAssignments.encode(
          SignalDatabase.read(dbc), frameTexts.get(0), frameTexts.subList(1, frameTexts.size())));
    } else {
      for (String text : frameTexts) frames.add(CanFrame.parse(text));
    }

    try (CanChannel channel = context.openChannel(channelNumber, bitrate, false)) {
      for (int round = 0; count == 0 || round < count; round++) {
        if (round > 0) sleepUnlessStopped(intervalMs);
        if (context.stop.requested()) break;
        for (CanFrame frame : frames) send(channel, frame);
      }
    }
    return VelmoraCan.EXIT_OK;
  }

  /** Sends one frame; a failure names the frame and channel in front of the library's message. */
  static void send(CanChannel channel, CanFrame frame) throws Exception {
    try {
      channel.send(frame);
    } catch (Exception e) {
      throw new Exception(
          "channel " + channel.number() + ", frame " + frame + ": " + e.getMessage(), e);
    }
  }

  private void sleepUnlessStopped(long millis) throws InterruptedException {
    Deadline deadline = Deadline.afterMillis(millis);
    while (!context.stop.requested() && !deadline.expired()) {
      Thread.sleep(Math.min(STOP_CHECK_MS, deadline.remainingMillis()));
    }
  }
}
