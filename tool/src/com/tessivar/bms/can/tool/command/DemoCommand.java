package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.DbcFormatException;
import com.tessivar.bms.can.tool.StopRequest;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.bus.BitRate;
import com.tessivar.bms.can.tool.bus.CanChannel;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.bus.Deadline;
import com.tessivar.bms.can.tool.signals.DatabaseLength;
import com.tessivar.bms.can.tool.signals.SignalLine;
import java.io.IOException;
import java.io.InputStream;
import java.io.PrintStream;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;

/**
 * {@code demo}: a battery management system's periodic report (cell voltages, temperatures, state
 * of charge, pack values on extended identifiers) sent on channel 0, dumped on channel 1 and
 * decoded through the example database examples/bms.dbc, then two failures as the library reports
 * them. Made for the virtual CANlib, where channels 0 and 1 share one bus; on real interfaces it
 * needs two channels wired to one bus.
 */
@Command(name = "demo", mixinStandardHelpOptions = true,
    description = {"A battery-management exchange from channel 0 to channel 1.",
        "Decoded through the example database bms.dbc, at 500K; then two failures with the"
            + " library's messages (made for the virtual CANlib)."})
public final class DemoCommand implements Callable<Integer> {
  static final int SENDING_CHANNEL = 0;
  static final int RECEIVING_CHANNEL = 1;
  static final String BITRATE = "500K";
  /** Far beyond the channels an interface has. */
  static final int MISSING_CHANNEL = 99;
  /** 2 Mbit/s: more than classic CAN's 1 Mbit/s, so CANlib rejects it. */
  static final int REJECTED_BITRATE = 2_000_000;
  /** examples/bms.dbc, which the build copies beside this class into the tool's jar. */
  static final String DATABASE = "bms.dbc";

  private static final long RECEIVE_TIMEOUT_MS = 1000;

  /**
   * Messages of bms.dbc: the cells of modules 0 and 1, temperatures, state (contactors closed),
   * pack voltage and current, current limits. The pack status ends in 0xFF, a byte the receive
   * record drops, so it shows the database giving a received frame its length back.
   */
  static final List<CanFrame> EXCHANGE = frames("301#000CF00CEC0CF300", "301#010CEE0CEF0CED00",
      "311#41424043", "320#11036202", "18FF50E5#B01483FF", "18FF51E5#F401E803");

  private final ToolContext context;

  public DemoCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    CanDatabase database = readDatabase();
    context.loadLibrary();
    return run(context.out, database) ? VelmoraCan.EXIT_OK : VelmoraCan.EXIT_CAN_FAILURE;
  }

  /** The database from the tool's jar; a jar without it (or with a broken one) is a bad build. */
  static CanDatabase readDatabase() throws IOException {
    try (InputStream in = DemoCommand.class.getResourceAsStream(DATABASE)) {
      if (in == null) {
        throw new IOException("the demo's database " + DATABASE
            + " is missing from the tool's jar; build or install the tool again");
      }
      return CanDatabase.read(in.readAllBytes(), DATABASE);
    } catch (DbcFormatException e) {
      throw new IOException("the demo's database in the tool's jar cannot be read: "
              + e.getMessage() + "; build or install the tool again",
          e);
    }
  }

  /** Runs the demo; false when a frame did not cross or a failure example did not fail. */
  static boolean run(PrintStream out, CanDatabase database) throws Exception {
    int bitrate = BitRate.parse(BITRATE);
    out.printf(
        "Velmora demo: channel %d sends a battery management system's report, channel %d dumps"
            + " it and decodes it through %s (%s)%n",
        SENDING_CHANNEL, RECEIVING_CHANNEL, DATABASE, BitRate.describe(bitrate));
    boolean allCrossed = runExchange(out, database, bitrate);
    out.println();
    out.println("What failures look like, in the library's own words:");
    boolean missingChannelFailed = showFailure(
        out, "channel " + MISSING_CHANNEL + " (no such channel)", MISSING_CHANNEL, bitrate);
    boolean rejectedBitrateFailed =
        showFailure(out, "channel " + SENDING_CHANNEL + " at " + BitRate.describe(REJECTED_BITRATE),
            SENDING_CHANNEL, REJECTED_BITRATE);
    out.println("Everything is closed.");
    return allCrossed && missingChannelFailed && rejectedBitrateFailed;
  }

  private static boolean runExchange(PrintStream out, CanDatabase database, int bitrate)
      throws Exception {
    int received = 0;
    try (CanChannel sender = CanChannel.open(SENDING_CHANNEL, bitrate, false);
         CanChannel receiver = CanChannel.open(RECEIVING_CHANNEL, bitrate, false)) {
      out.printf("opened channel %d (handle %d) and channel %d (handle %d)%n", sender.number(),
          sender.handle(), receiver.number(), receiver.handle());
      StopRequest never = new StopRequest();
      for (CanFrame sent : EXCHANGE) {
        sender.send(sent);
        CanFrame arrived = receiver.receive(Deadline.afterMillis(RECEIVE_TIMEOUT_MS), never);
        if (arrived == null) {
          out.printf(
              "no frame arrived on channel %d within %d ms after sending %s; are channels %d and"
                  + " %d on one bus?%n",
              receiver.number(), RECEIVE_TIMEOUT_MS, sent, sender.number(), receiver.number());
          break;
        }
        CanMessage message = database.findMessage(arrived.id(), arrived.extended());
        CanFrame frame = DatabaseLength.restore(arrived, message);
        String line = frame.toDumpLine(receiver.number());
        if (!frame.equals(sent)) {
          out.printf("%s  differs from the frame sent, %s%n", line, sent);
          break;
        }
        if (message == null) {
          out.printf("%s  is no message of %s%n", line, DATABASE);
          break;
        }
        out.println(line);
        out.println(SignalLine.of(message, message.decode(frame.data())));
        received++;
      }
      out.printf("%d frames sent on channel %d, %d received on channel %d; closing both%n",
          received, sender.number(), received, receiver.number());
    }
    return received == EXCHANGE.size();
  }

  /** Opens a channel that must fail and prints the library's message; true when it failed. */
  private static boolean showFailure(PrintStream out, String what, int channel, int bitrate)
      throws Exception {
    CanChannel unexpected;
    try {
      unexpected = CanChannel.open(channel, bitrate, false);
    } catch (Exception e) {
      out.printf("  open %s: %s%n", what, e.getMessage());
      return true;
    }
    try (unexpected) {
      out.printf("  open %s: opened (handle %d), which it should not; closing it%n", what,
          unexpected.handle());
    }
    return false;
  }

  private static List<CanFrame> frames(String... sendForms) {
    try {
      CanFrame[] frames = new CanFrame[sendForms.length];
      for (int i = 0; i < frames.length; i++) frames[i] = CanFrame.parse(sendForms[i]);
      return List.of(frames);
    } catch (UsageException e) {
      throw new IllegalArgumentException(e.getMessage(), e);
    }
  }
}
