package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.tool.UsageException;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;

/**
 * The frames a multiplexed message is sent as, in turn: one page for every multiplexer value that
 * selects signals. A switch's values are those its signals are selected by ({@code mN}, and every
 * value of each {@code SG_MUL_VAL_} range) that its bits can hold, in ascending order; a switch
 * that selects nothing keeps its start value. Under extended multiplexing each value of a switch
 * is combined with every value of the switches it selects, depth first. A switch given a value
 * ({@code --set}) keeps that one. More than {@link #MOST_PAGES} pages would take too long to go
 * round, and are refused with the advice to choose values.
 */
final class MultiplexerPages {
  static final int MOST_PAGES = 256;

  private final CanMessage message;
  private final Map<CanSignal, Long> chosen;

  private MultiplexerPages(CanMessage message, Map<CanSignal, Long> chosen) {
    this.message = message;
    this.chosen = chosen;
  }

  /** The pages of {@code message}; {@code chosen} holds the raw values given to switches. */
  static List<MultiplexerPage> of(CanMessage message, Map<CanSignal, Long> chosen)
      throws UsageException {
    MultiplexerPages pages = new MultiplexerPages(message, chosen);
    List<Map<CanSignal, Long>> partial = new ArrayList<>();
    partial.add(new LinkedHashMap<>());
    for (CanSignal signal : message.signals()) {
      if (signal.isMultiplexerSwitch() && signal.multiplexer() == null) {
        partial = pages.expand(partial, signal);
      }
    }
    List<MultiplexerPage> result = new ArrayList<>();
    for (Map<CanSignal, Long> values : partial) result.add(new MultiplexerPage(values));
    return result;
  }

  /** Each of {@code partial}'s pages once for every value of {@code multiplexer}. */
  private List<Map<CanSignal, Long>> expand(
      List<Map<CanSignal, Long>> partial, CanSignal multiplexer) throws UsageException {
    List<Long> values = valuesOf(multiplexer);
    if (values.isEmpty()) return partial;
    List<Map<CanSignal, Long>> result = new ArrayList<>();
    for (Map<CanSignal, Long> page : partial) {
      for (long value : values) {
        Map<CanSignal, Long> withValue = new LinkedHashMap<>(page);
        withValue.put(multiplexer, value);
        List<Map<CanSignal, Long>> below = List.of(withValue);
        for (CanSignal signal : message.signals()) {
          if (signal.isMultiplexerSwitch() && signal.multiplexer() == multiplexer
              && signal.isSelectedBy(value)) {
            below = expand(below, signal);
          }
        }
        result.addAll(below);
        if (result.size() > MOST_PAGES) {
          throw new UsageException("message " + message.name() + ": its multiplexers combine"
              + " into more than " + MOST_PAGES + " different frames, too many to send one a"
              + " cycle; choose their values with --set " + message.name() + "."
              + multiplexer.name() + "=VALUE");
        }
      }
    }
    return result;
  }

  /** The raw values that select {@code multiplexer}'s signals, ascending; empty when none. */
  private List<Long> valuesOf(CanSignal multiplexer) throws UsageException {
    Long given = chosen.get(multiplexer);
    if (given != null) return List.of(given);
    RawRange bits = RawRange.ofBits(multiplexer);
    TreeSet<Long> values = new TreeSet<>(bits::compare);
    for (CanSignal signal : message.signals()) {
      if (signal.multiplexer() != multiplexer) continue;
      long[] ranges = signal.multiplexerRanges();
      for (int i = 0; i < ranges.length; i += 2) {
        long low = bits.compare(ranges[i], bits.lowest()) < 0 ? bits.lowest() : ranges[i];
        long high =
            bits.compare(ranges[i + 1], bits.highest()) > 0 ? bits.highest() : ranges[i + 1];
        if (bits.compare(low, high) > 0) continue; // none of it fits the switch's bits
        long size = new RawRange(low, high, bits.unsigned()).sizeOrMinusOne();
        if (size < 0 || size > MOST_PAGES) throw tooMany(multiplexer);
        for (long value = low;; value++) {
          values.add(value);
          if (values.size() > MOST_PAGES) throw tooMany(multiplexer);
          if (value == high) break;
        }
      }
    }
    return new ArrayList<>(values);
  }

  private UsageException tooMany(CanSignal multiplexer) {
    return new UsageException("message " + message.name() + ": multiplexer " + multiplexer.name()
        + " selects signals by more than " + MOST_PAGES + " values, too many to send one a cycle;"
        + " choose one with --set " + message.name() + "." + multiplexer.name() + "=VALUE");
  }
}
