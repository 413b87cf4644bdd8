package com.tessivar.bms.can.tool.command;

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
        "Until Ctrl-C, --count or --time:  ch0  123   [2]  01 02"})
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

  public DumpCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    int channelNumber = channelOptions.channel();
    int bitrate = bitRateOption.bitrate();
    Arguments.checkRange("--count", count, 0, Integer.MAX_VALUE);
    Deadline deadline = time == null ? Deadline.never()
                                     : Deadline.afterMillis(Arguments.parseSeconds("--time", time));
    try (CandumpLogWriter logWriter = log == null ? null : CandumpLogWriter.create(log);
         CanChannel channel = context.openChannel(channelNumber, bitrate, allBytes)) {
      // The log holds frames only, so what it cannot know is said where the user sees it.
      if (logWriter != null) {
        context.err.println(ToolContext.PROGRAM + ": " + CandumpLogWriter.paddingNote(allBytes));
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
        if (logWriter != null) logWriter.write(channel.number(), frame);
        context.out.println(frame.toDumpLine(channel.number()));
        // A reader gone (| head) ends the dump, as it ends candump.
        OutputClosedException.check(context.out);
      }
    }
    return VelmoraCan.EXIT_OK;
  }
}
