package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.dbc.CanSignal;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;

/**
 * The raw values of a message's multiplexer switches in one frame: which of its multiplexed
 * signals that frame carries. A message without multiplexing has one page, with no values.
 */
record MultiplexerPage(Map<CanSignal, Long> switchValues) {
  MultiplexerPage {
    switchValues = Collections.unmodifiableMap(switchValues);
  }

  /** True when this frame carries {@code signal}: every multiplexer above it selects it. */
  boolean selects(CanSignal signal) {
    for (CanSignal at = signal; at.multiplexer() != null; at = at.multiplexer()) {
      Long value = switchValues.get(at.multiplexer());
      if (value == null || !at.isSelectedBy(value)) return false;
    }
    return true;
  }

  /** {@code Module=2}, or empty without multiplexing. */
  String describe() {
    List<String> parts = new ArrayList<>();
    switchValues.forEach((signal, raw) -> parts.add(signal.name() + "=" + signal.rawText(raw)));
    return String.join(" ", parts);
  }
}
