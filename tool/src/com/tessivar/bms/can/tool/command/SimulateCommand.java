package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.tool.Arguments;
import com.tessivar.bms.can.tool.BitRateOption;
import com.tessivar.bms.can.tool.ChannelOptions;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.signals.SignalDatabase;
import com.tessivar.bms.can.tool.simulate.SimulationPlan;
import com.tessivar.bms.can.tool.simulate.Simulator;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

/**
 * {@code simulate}: the rest of the bus. Sends every cyclic message of one node of a CAN database
 * on its cycle, until stopped, timed out or counted.
 */
@Command(name = "simulate", mixinStandardHelpOptions = true,
    description = {"Send a CAN database node's cyclic messages: the rest of the bus.",
        "As that node would, so that an ECU on a test bench stays awake: each message it sends"
            + " (BO_ or BO_TX_BU_) every GenMsgCycleTime, with its start values (GenSigStartValue,"
            + " else 0); a multiplexed message sends its multiplexer values in turn, one a cycle."
            + " Messages without a cycle time are listed and not sent.",
        "Until Ctrl-C, --time or --count:  simulate --dbc bms.dbc --node VCU"
            + " --set VCU_Command.ContactorRequest=Close --counter VCU_Command.Counter"})
public final class SimulateCommand implements Callable<Integer> {
  private final ToolContext context;

  @Mixin private ChannelOptions channelOptions;

  @Mixin private BitRateOption bitRateOption;

  @Option(names = {"--dbc"}, paramLabel = "FILE", required = true,
      description = "the CAN database (DBC)")
  private Path dbc;

  @Option(names = {"--node"}, paramLabel = "NAME", required = true,
      description = "the node (BU_) whose messages to send")
  private String node;

  @Option(names = {"--set"}, paramLabel = "MESSAGE.SIGNAL=VALUE",
      description = "send VALUE (a physical value or a label) instead of the start value; repeat"
          + " for each signal. A multiplexer switch given a value sends only that one")
  private List<String> settings = new ArrayList<>();

  @Option(names = {"--counter"}, paramLabel = "MESSAGE.SIGNAL",
      description = "count this signal up by one in each frame, wrapping at its range (its"
          + " [min|max], else its bits); repeat for each")
  private List<String> counters = new ArrayList<>();

  @Option(names = {"-t", "--time"}, paramLabel = "SECONDS",
      description = "stop after this time (decimals allowed)")
  private String time;

  @Option(names = {"-n", "--count"}, paramLabel = "N",
      description = "stop once each message has sent N frames; 0 means until Ctrl-C (default:"
          + " ${DEFAULT-VALUE})")
  private int count = 0;

  public SimulateCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    int channelNumber = channelOptions.channel();
    int bitrate = bitRateOption.bitrate();
    Arguments.checkRange("--count", count, 0, Integer.MAX_VALUE);
    long durationNanos = time == null ? 0 : Arguments.parseSeconds("--time", time) * 1_000_000L;
    SimulationPlan plan = SimulationPlan.of(SignalDatabase.read(dbc), node, settings, counters);
    if (!plan.leftOut().isEmpty()) {
      context.err.println(ToolContext.PROGRAM + ": not sent: " + String.join(", ", plan.leftOut()));
    }
    try (CanChannel channel = context.openChannel(channelNumber, bitrate, false)) {
      context.err.println(ToolContext.PROGRAM + ": simulating " + node + " on channel "
          + channelNumber + ": " + plan.describe());
      Simulator simulator = new Simulator(plan, this::reportNoAcknowledge);
      long startNanos = System.nanoTime();
      try {
        simulator.run(
            durationNanos, count, context.stop, frame -> SendCommand.send(channel, frame));
      } finally {
        // Said on a failed send too: how far the run got.
        long skipped = simulator.cyclesSkipped();
        long unacknowledged = simulator.framesUnacknowledged();
        context.err.printf(Locale.ROOT, "%s: simulate sent %d frames in %.3f s%s%s%s%n",
            ToolContext.PROGRAM, simulator.framesSent(), (System.nanoTime() - startNanos) / 1e9,
            unacknowledged == 0 ? "" : "; " + unacknowledged + " not acknowledged when sent",
            skipped == 0 ? "" : "; " + skipped + " cycles skipped, as sending fell behind",
            context.stop.requested() ? " (stopped)" : "");
      }
    }
    return VelmoraCan.EXIT_OK;
  }

  private void reportNoAcknowledge() {
    context.err.println(ToolContext.PROGRAM + ": no node on the bus acknowledges yet; CANlib keeps"
        + " the frames and sends them once one comes (simulate goes on)");
  }
}
