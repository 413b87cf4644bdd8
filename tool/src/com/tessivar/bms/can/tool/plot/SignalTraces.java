package com.tessivar.bms.can.tool.plot;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.CanMessage;
import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.log.CanLogReader;
import com.tessivar.bms.can.tool.log.LogFile;
import com.tessivar.bms.can.tool.log.LoggedFrame;
import com.tessivar.bms.can.tool.signals.SignalReference;
import java.util.ArrayList;
import java.util.IdentityHashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The signals to plot, read from a log in two passes: the first finds the time span of their
 * messages' frames, which the pixel columns split; the second decodes each frame into its
 * signals' columns. Memory is the columns', whatever the log's length.
 */
public final class SignalTraces {
  /** One signal and its reduced samples. */
  public record Trace(SignalReference signal, PixelColumns columns) {}

  private SignalTraces() {}

  /**
   * Reads {@code log} for {@code signals} (each once, in the order given) into {@code columns}
   * pixel columns each.
   */
  public static List<Trace> read(CanDatabase database, LogFile log, List<SignalReference> signals,
      int columns) throws UsageException {
    Map<String, SignalReference> unique = new LinkedHashMap<>();
    for (SignalReference signal : signals) unique.putIfAbsent(signal.qualifiedName(), signal);
    Map<CanMessage, List<SignalReference>> byMessage = new IdentityHashMap<>();
    for (SignalReference signal : unique.values()) {
      byMessage.computeIfAbsent(signal.message(), message -> new ArrayList<>()).add(signal);
    }

    long first = Long.MAX_VALUE;
    long last = Long.MIN_VALUE;
    try (CanLogReader reader = log.read()) {
      for (LoggedFrame logged = reader.next(); logged != null; logged = reader.next()) {
        if (messageOf(database, logged, byMessage) == null) continue;
        first = Math.min(first, logged.offsetNanos());
        last = Math.max(last, logged.offsetNanos());
      }
    }
    if (first == Long.MAX_VALUE) {
      throw new UsageException(log.shown() + " has no frame of "
          + String.join(" or ", byMessage.keySet().stream().map(CanMessage::name).sorted().toList())
          + ", so there is nothing to plot");
    }
    if (!log.unchanged()) {
      throw new UsageException(log.shown() + " changed while it was read; plot a copy that"
          + " nothing writes to (the log is read twice: for its time span, then for the values)");
    }

    Map<CanMessage, List<Trace>> tracesByMessage = new IdentityHashMap<>();
    List<Trace> traces = new ArrayList<>();
    for (SignalReference signal : unique.values()) {
      Trace trace = new Trace(signal, new PixelColumns(first, last, columns));
      traces.add(trace);
      tracesByMessage.computeIfAbsent(signal.message(), message -> new ArrayList<>()).add(trace);
    }
    Map<CanMessage, double[]> physical = new IdentityHashMap<>();
    for (CanMessage message : byMessage.keySet()) {
      physical.put(message, new double[message.signals().size()]);
    }
    try (CanLogReader reader = log.read()) {
      for (LoggedFrame logged = reader.next(); logged != null; logged = reader.next()) {
        CanMessage message = messageOf(database, logged, byMessage);
        if (message == null) continue;
        byte[] data = logged.frame().data();
        double[] values = physical.get(message);
        message.decodeInto(data, 0, data.length, null, values);
        // Absent signals (not selected, or past a short frame's end) come back as NaN, which the
        // columns pass over.
        for (Trace trace : tracesByMessage.get(message)) {
          trace.columns().add(logged.offsetNanos(), values[trace.signal().signal().index()]);
        }
      }
    }
    return traces;
  }

  /**
   * The wanted message {@code logged} is a frame of; null for any other, and for a frame that is
   * no data frame (remote, error, CAN FD), which a real bus's log holds and carries no signal.
   */
  private static CanMessage messageOf(
      CanDatabase database, LoggedFrame logged, Map<CanMessage, ?> wanted) {
    if (!logged.isData()) return null;
    CanFrame frame = logged.frame();
    CanMessage message = database.findMessage(frame.id(), frame.extended());
    return message != null && wanted.containsKey(message) ? message : null;
  }
}
