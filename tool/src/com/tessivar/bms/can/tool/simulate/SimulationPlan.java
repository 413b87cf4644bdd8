package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.signals.SignalReference;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * What {@code simulate --node NAME} sends: every message the node transmits ({@code BO_} or
 * {@code BO_TX_BU_}) that has a cycle time and fits a classic CAN frame, with the {@code --set}
 * values and {@code --counter} signals given; and the node's messages left out, with the reason.
 * Every mistake is found here, before a channel is opened.
 */
public final class SimulationPlan {
  static final int CLASSIC_CAN_LENGTH = 8;

  private final String node;
  private final List<SimulatedMessage> messages;
  private final List<String> leftOut;

  private SimulationPlan(String node, List<SimulatedMessage> messages, List<String> leftOut) {
    this.node = node;
    this.messages = messages;
    this.leftOut = leftOut;
  }

  public static SimulationPlan of(CanDatabase database, String node, List<String> settingTexts,
      List<String> counterNames) throws UsageException {
    if (!database.nodes().contains(node)) {
      throw new UsageException("--node " + node + ": no node " + node + " in the database; "
          + (database.nodes().isEmpty() ? "it names none (BU_)"
                                        : "its nodes are " + String.join(", ", database.nodes())));
    }
    List<CanMessage> cyclic = new ArrayList<>();
    List<String> leftOut = new ArrayList<>();
    for (CanMessage message : database.messages()) {
      if (!message.isSentBy(node)) continue;
      String reason = reasonNotSent(message);
      if (reason == null) {
        cyclic.add(message);
      } else {
        leftOut.add(message.name() + " (" + reason + ")");
      }
    }
    if (cyclic.isEmpty()) {
      throw new UsageException("--node " + node + ": " + node + " sends no message with a cycle"
          + " time, so there is nothing to simulate"
          + (leftOut.isEmpty() ? "" : "; it sends " + String.join(", ", leftOut)));
    }
    List<SignalSetting> settings = new ArrayList<>();
    Set<CanSignal> named = new HashSet<>();
    for (String text : settingTexts) {
      SignalSetting setting = SignalSetting.parse(database, text);
      checkSimulated(setting.option(), setting.reference(), node, named);
      settings.add(setting);
    }
    // A counter may also be --set: that is the value it starts from.
    List<SignalReference> counted = new ArrayList<>();
    Set<CanSignal> countedSignals = new HashSet<>();
    for (String name : counterNames) {
      SignalReference reference = SignalReference.resolve(database, "--counter", name);
      checkSimulated("--counter " + name, reference, node, countedSignals);
      counted.add(reference);
    }
    List<SimulatedMessage> messages = new ArrayList<>();
    for (CanMessage message : cyclic) {
      List<SignalSetting> its = new ArrayList<>();
      for (SignalSetting setting : settings) {
        if (setting.reference().message() == message) its.add(setting);
      }
      List<SignalCounter> counters = new ArrayList<>();
      for (int i = 0; i < counted.size(); i++) {
        if (counted.get(i).message() == message) {
          counters.add(SignalCounter.of(counted.get(i).signal(), counterNames.get(i)));
        }
      }
      messages.add(SimulatedMessage.of(message, its, counters));
    }
    return new SimulationPlan(node, messages, leftOut);
  }

  /** Why one of the node's messages is not sent, or null when it is. */
  private static String reasonNotSent(CanMessage message) {
    if (message.cycleTimeMillis() <= 0) return "no GenMsgCycleTime";
    if (message.length() > CLASSIC_CAN_LENGTH) {
      return message.length() + " bytes, longer than a classic CAN frame";
    }
    return null;
  }

  private static void checkSimulated(String option, SignalReference reference, String node,
      Set<CanSignal> named) throws UsageException {
    CanMessage message = reference.message();
    if (!message.isSentBy(node)) {
      throw new UsageException(option + ": " + node + " does not send " + message.name());
    }
    String reason = reasonNotSent(message);
    if (reason != null) {
      throw new UsageException(option + ": " + message.name() + " is not sent (" + reason + ")");
    }
    if (!named.add(reference.signal())) {
      throw new UsageException(option + ": " + reference.qualifiedName() + " is named twice");
    }
  }

  String node() { return node; }

  List<SimulatedMessage> messages() { return messages; }

  /** The node's messages that are not sent, each with the reason. */
  public List<String> leftOut() { return leftOut; }

  /** Each message's cycle in nanoseconds, in the order of {@link #messages}. */
  long[] cycleNanos() {
    long[] cycles = new long[messages.size()];
    for (int i = 0; i < cycles.length; i++) {
      cycles[i] = messages.get(i).message().cycleTimeMillis() * 1_000_000L;
    }
    return cycles;
  }

  /** {@code VCU_Command 100 every 50 ms, BMS_CellVoltages 301 every 100 ms (4 frames in turn)}. */
  public String describe() {
    List<String> parts = new ArrayList<>();
    for (SimulatedMessage simulated : messages) {
      CanMessage message = simulated.message();
      int pages = simulated.pages().size();
      parts.add(String.format(Locale.ROOT, message.isExtended() ? "%s %08X" : "%s %03X",
                    message.name(), message.id())
          + " every " + message.cycleTimeMillis() + " ms"
          + (pages > 1 ? " (" + pages + " multiplexer values in turn)" : ""));
    }
    return String.join(", ", parts);
  }
}
