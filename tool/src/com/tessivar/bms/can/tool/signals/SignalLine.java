package com.tessivar.bms.can.tool.signals;

import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.SignalValue;
import java.util.List;

/**
 * A decoded frame as the tool prints it under the frame's line: the message name, then each
 * signal as {@code Name=value unit (label)}, two spaces apart.
 */
public final class SignalLine {
  /** Indents the signals under the frame line's channel column. */
  public static final String INDENT = "       ";

  private SignalLine() {}

  public static String of(CanMessage message, List<SignalValue> values) {
    StringBuilder line = new StringBuilder(INDENT).append(message.name()).append(':');
    for (SignalValue value : values) line.append("  ").append(signalText(value));
    return line.toString();
  }

  /** {@code Name=value unit (label)}: the value as {@link PhysicalValueText} writes it. */
  public static String signalText(SignalValue value) {
    return value.signal().name() + "=" + valueText(value);
  }

  /** {@code value unit (label)}, without the name. */
  public static String valueText(SignalValue value) {
    StringBuilder text = new StringBuilder(PhysicalValueText.of(value.value()));
    String unit = value.signal().unit();
    if (unit != null && !unit.isEmpty()) text.append(' ').append(unit);
    if (value.label() != null) text.append(" (").append(value.label()).append(')');
    return text.toString();
  }
}
