package com.tessivar.bms.can.tool.signals;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.dbc.CanSignal;
import com.tessivar.bms.can.tool.UsageException;
import java.util.ArrayList;
import java.util.List;

/**
 * A signal named on the command line: {@code MESSAGE.SIGNAL}, since signal names repeat across
 * messages, or a bare {@code SIGNAL} where only one message has it.
 */
public final class SignalReference {
  private final CanMessage message;
  private final CanSignal signal;

  private SignalReference(CanMessage message, CanSignal signal) {
    this.message = message;
    this.signal = signal;
  }

  public CanMessage message() { return message; }

  public CanSignal signal() { return signal; }

  /** {@code MESSAGE.SIGNAL}, the name every command prints. */
  public String qualifiedName() { return message.name() + "." + signal.name(); }

  /** Finds {@code name} in {@code database}; {@code option} names the source in the reason. */
  public static SignalReference resolve(CanDatabase database, String option, String name)
      throws UsageException {
    int dot = name.indexOf('.');
    if (dot >= 0) {
      String messageName = name.substring(0, dot);
      String signalName = name.substring(dot + 1);
      CanMessage message = database.message(messageName);
      if (message == null) {
        throw new UsageException(option + " " + name + ": no message " + messageName
            + " in the database");
      }
      CanSignal signal = message.signal(signalName);
      if (signal == null) {
        throw new UsageException(option + " " + name + ": message " + messageName
            + " has no signal " + signalName);
      }
      return new SignalReference(message, signal);
    }
    List<SignalReference> found = new ArrayList<>();
    for (CanMessage message : database.messages()) {
      CanSignal signal = message.signal(name);
      if (signal != null) found.add(new SignalReference(message, signal));
    }
    if (found.isEmpty()) {
      throw new UsageException(option + " " + name + ": no signal " + name + " in the database");
    }
    if (found.size() > 1) {
      List<String> names = new ArrayList<>();
      for (SignalReference reference : found) names.add(reference.qualifiedName());
      throw new UsageException(option + " " + name + ": several messages have a signal " + name
          + " (" + String.join(", ", names) + "); name one as MESSAGE.SIGNAL");
    }
    return found.get(0);
  }

  /** Finds a message by name, with the same kind of reason as a signal. */
  public static CanMessage message(CanDatabase database, String option, String name)
      throws UsageException {
    CanMessage message = database.message(name);
    if (message == null) {
      throw new UsageException(option + " " + name + ": no message " + name + " in the database");
    }
    return message;
  }
}
