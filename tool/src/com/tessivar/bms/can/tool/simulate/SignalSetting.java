package com.tessivar.bms.can.tool.simulate;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.dbc.SignalEncodingException;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.signals.SignalReference;
import java.util.Map;

/**
 * One {@code --set MESSAGE.SIGNAL=VALUE}: a physical value or a value-table label, as the
 * library's encoder takes them, and the option's text for the reasons.
 */
record SignalSetting(String option, SignalReference reference, String value) {
  static final String OPTION = "--set";

  static SignalSetting parse(CanDatabase database, String text) throws UsageException {
    int equals = text.indexOf('=');
    if (equals <= 0) {
      throw new UsageException("bad " + OPTION + " '" + text + "': give MESSAGE.SIGNAL=VALUE, e.g."
          + " VCU_Command.ChargeEnable=Enabled");
    }
    SignalReference reference =
        SignalReference.resolve(database, OPTION, text.substring(0, equals));
    return new SignalSetting(OPTION + " " + text, reference, text.substring(equals + 1));
  }

  CanSignal signal() {
    return reference.signal();
  }

  /**
   * The raw value, for a multiplexer switch, whose value decides the frame's layout before
   * anything is encoded: a label of the signal, else a number, by the encoder's rules.
   */
  long raw() throws UsageException {
    CanSignal signal = signal();
    String text = value.trim();
    try {
      for (Map.Entry<Long, String> label : signal.valueLabels().entrySet()) {
        if (label.getValue().equals(text)) {
          signal.checkRawFits(label.getKey());
          return label.getKey();
        }
      }
      double number;
      try {
        number = Double.parseDouble(text);
      } catch (NumberFormatException e) {
        throw new UsageException(option + ": '" + text + "' is neither a number nor one of the"
            + " labels " + signal.valueLabels().values() + " of " + signal.name());
      }
      return signal.toRaw(number);
    } catch (SignalEncodingException e) {
      throw new UsageException(option + ": " + e.getMessage());
    }
  }
}
