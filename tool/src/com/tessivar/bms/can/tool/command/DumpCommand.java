package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.tool.Arguments;
import com.tessivar.bms.can.tool.BitRateOption;
import com.tessivar.bms.can.tool.ChannelOptions;
import com.tessivar.bms.can.tool.OutputClosedException;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.bus.Deadline;
import com.tessivar.bms.can.tool.bus.PollBackoff;
import com.tessivar.bms.can.tool.log.CandumpLogWriter;
import com.tessivar.bms.can.tool.signals.DatabaseLength;
import com.tessivar.bms.can.tool.signals.SignalDatabase;
import com.tessivar.bms.can.tool.signals.SignalLine;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

/**
 * {@code dump}: prints every frame received on one channel until stopped, counted or timed out, or
 * until its output is gone.
 */
@Command(name = "dump", mixinStandardHelpOptions = true,
    description = {"Print the frames received on a channel, one line each.",
        "Until Ctrl-C, --count or --time:  ch0  123   [2]  01 02",
        "With --dbc, a frame of a message the database knows is shown at the database's length,"
            + " with its signals on the line below:",
        "  ch0  18FF50E5   [4]  10 27 FF FF",
        "       BMS_PackStatus:  PackVoltage=100 V  PackCurrent=-0.1 A"})
public final class DumpCommand implements Callable<Integer> {
  private final ToolContext context;

  @Mixin private ChannelOptions channelOptions;

  @Mixin private BitRateOption bitRateOption;

  @Option(names = {"-n", "--count"}, paramLabel = "N",
      description = "stop after N frames; 0 means until Ctrl-C (default: ${DEFAULT-VALUE})")
  private int count = 0;

  @Option(names = {"-t", "--time"}, paramLabel = "SECONDS",
      description = "stop after this time (decimals allowed)")
  private String time;

  @Option(names = {"-a", "--all-bytes"},
      description = "print all 8 data bytes; by default trailing 0xFF bytes are dropped, since"
          + " the receive record carries no length")
  private boolean allBytes;

  @Option(names = {"-l", "--log"}, paramLabel = "FILE",
      description = "also write the frames to FILE in candump's log format ((seconds.microseconds)"
          + " canN ID#DATA), which replay reads back")
  private Path log;

  @Option(names = {"--dbc"}, paramLabel = "FILE",
      description = "decode the messages this CAN database (DBC) knows: their signals with units"
          + " and labels under each frame, the frame (and its --log line) at the database's"
          + " length; other frames as without it")
  private Path dbc;

  public DumpCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    int channelNumber = channelOptions.channel();
    int bitrate = bitRateOption.bitrate();
    Arguments.checkRange("--count", count, 0, Integer.MAX_VALUE);
    Deadline deadline = time == null ? Deadline.never()
                                     : Deadline.afterMillis(Arguments.parseSeconds("--time", time));
    // Read before the log is created, so that a bad database leaves no empty log behind.
    CanDatabase database = dbc == null ? null : SignalDatabase.read(dbc);
    try (CandumpLogWriter logWriter = log == null ? null : CandumpLogWriter.create(log);
         CanChannel channel = context.openChannel(channelNumber, bitrate, allBytes)) {
      // The log holds frames only, so what it cannot know is said where the user sees it.
      if (logWriter != null) {
        context.err.println(
            ToolContext.PROGRAM + ": " + CandumpLogWriter.paddingNote(allBytes, database != null));
      }
      for (int received = 0; count == 0 || received < count; received++) {
        CanFrame frame = channel.poll();
        if (frame == null) {
          // The bus is quiet for now: what was logged reaches the disk before the pause.
          if (logWriter != null) logWriter.flush();
          // A logged frame's time is when it is read, so a log is polled briskly.
          PollBackoff backoff = logWriter == null
              ? new PollBackoff()
              : new PollBackoff(PollBackoff.TIME_STAMPING_PAUSE_MS);
          frame = channel.receive(deadline, context.stop, backoff);
          if (frame == null) break;
        }
        CanMessage message = null;
        if (database != null) {
          message = database.findMessage(frame.id(), frame.extended());
          frame = DatabaseLength.restore(frame, message);
        }
        if (logWriter != null) logWriter.write(channel.number(), frame);
        context.out.println(frame.toDumpLine(channel.number()));
        if (message != null) {
          context.out.println(SignalLine.of(message, message.decode(frame.data())));
        }
        // A reader gone (| head) ends the dump, as it ends candump.
        OutputClosedException.check(context.out);
      }
    }
    return VelmoraCan.EXIT_OK;
  }
}
