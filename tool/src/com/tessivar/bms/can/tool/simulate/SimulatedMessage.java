package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.dbc.SignalEncodingException;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The frames one simulated message sends, one a cycle: its multiplexer pages in turn, each
 * encoded once at the start with the start values and the {@code --set} values it carries, and
 * the counters written in as each frame goes out. Whatever the library refuses is refused here,
 * before anything is sent.
 */
final class SimulatedMessage {
  private final CanMessage message;
  private final List<MultiplexerPage> pages;
  private final byte[][] pageData;
  private final List<SignalCounter> counters;
  private int nextPage;
  private long framesMade;

  private SimulatedMessage(CanMessage message, List<MultiplexerPage> pages, byte[][] pageData,
      List<SignalCounter> counters) {
    this.message = message;
    this.pages = pages;
    this.pageData = pageData;
    this.counters = counters;
  }

  /** {@code settings} and {@code counters} are those of this message. */
  static SimulatedMessage of(CanMessage message, List<SignalSetting> settings,
      List<SignalCounter> counters) throws UsageException {
    Map<CanSignal, Long> chosenSwitches = new HashMap<>();
    List<SignalSetting> values = new ArrayList<>();
    for (SignalSetting setting : settings) {
      if (setting.signal().isMultiplexerSwitch()) {
        chosenSwitches.put(setting.signal(), setting.raw());
      } else {
        values.add(setting);
      }
    }
    List<MultiplexerPage> pages = MultiplexerPages.of(message, chosenSwitches);
    byte[][] pageData = new byte[pages.size()][];
    for (int i = 0; i < pages.size(); i++) {
      MultiplexerPage page = pages.get(i);
      // The database's own values first, so that a fault of its own is not blamed on a --set.
      encode(message, page, List.of(), "message " + message.name());
      List<SignalSetting> carried = new ArrayList<>();
      for (SignalSetting setting : values) {
        if (!page.selects(setting.signal())) continue;
        encode(message, page, List.of(setting), setting.option()); // to blame the right one
        carried.add(setting);
      }
      pageData[i] = encode(message, page, carried, "message " + message.name());
    }
    for (SignalSetting setting : settings) {
      if (pages.stream().noneMatch(page -> page.selects(setting.signal()))) {
        // No frame carries it (its multiplexer was given another value): the encoder says why.
        encode(message, pages.get(0), List.of(setting), setting.option());
        throw new UsageException(setting.option() + ": no frame of " + message.name() + " carries "
            + setting.signal().name());
      }
    }
    for (SignalCounter counter : counters) {
      if (pages.stream().noneMatch(page -> page.selects(counter.signal()))) {
        throw new UsageException("--counter " + message.name() + "." + counter.signal().name()
            + ": no frame of " + message.name() + " carries it with the multiplexer values"
            + " given");
      }
    }
    return new SimulatedMessage(message, pages, pageData, counters);
  }

  CanMessage message() { return message; }

  List<MultiplexerPage> pages() { return pages; }

  /** The next frame: the next page, its counters one step on. */
  CanFrame nextFrame() {
    MultiplexerPage page = pages.get(nextPage);
    byte[] data = pageData[nextPage].clone();
    for (SignalCounter counter : counters) {
      if (page.selects(counter.signal())) counter.writeNext(data);
    }
    nextPage = (nextPage + 1) % pages.size();
    framesMade++;
    return new CanFrame(message.id(), message.isExtended(), data);
  }

  /** How many frames {@link #nextFrame} has made. */
  long framesMade() { return framesMade; }

  private static byte[] encode(CanMessage message, MultiplexerPage page,
      List<SignalSetting> settings, String blamed) throws UsageException {
    Map<String, Object> values = new LinkedHashMap<>();
    page.switchValues().forEach(
        (multiplexer, raw) -> values.put(multiplexer.name(), multiplexer.toPhysical(raw)));
    for (SignalSetting setting : settings) values.put(setting.signal().name(), setting.value());
    byte[] data;
    try {
      data = message.encode(values);
    } catch (SignalEncodingException e) {
      throw new UsageException(blamed + ": " + e.getMessage());
    }
    for (Map.Entry<CanSignal, Long> entry : page.switchValues().entrySet()) {
      if (entry.getKey().extractRaw(data, 0) != entry.getValue()) {
        throw new UsageException("message " + message.name() + ": multiplexer "
            + entry.getKey().name() + " cannot carry its value "
            + entry.getKey().rawText(entry.getValue()) + " through its scaling");
      }
    }
    return data;
  }
}
