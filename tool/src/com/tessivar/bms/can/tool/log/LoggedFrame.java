package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.bus.CanFrame;

/**
 * One frame of a log: where it stands (line), which interface or ASC channel logged it (source),
 * its time stamp as the log writes it (timeText, without candump's parentheses), when, in
 * nanoseconds from the log's first frame, and what kind of frame the line logged. Only a classic
 * data frame has a {@code frame}; a remote, error or CAN FD frame, which a real bus's log holds
 * too, has none (null) and says why this library cannot send it ({@code unsendable}, for replay's
 * FILE:LINE: reason). Its line was checked all the same: a malformed one never gets this far.
 */
public record LoggedFrame(int line, String source, String timeText, long offsetNanos, Kind kind,
    CanFrame frame, String unsendable) {
  /** What a log line logged. */
  public enum Kind {
    DATA("data frame"),
    REMOTE("remote frame"),
    ERROR("error frame"),
    FD("CAN FD frame");

    private final String noun;

    Kind(String noun) { this.noun = noun; }

    /** "remote frame", as a count names it. */
    public String noun() { return noun; }
  }

  public LoggedFrame {
    if ((kind == Kind.DATA) != (frame != null) || (kind == Kind.DATA) != (unsendable == null)) {
      throw new IllegalArgumentException(
          "a data frame has a frame and nothing against sending it, other kinds the reverse");
    }
  }

  /** A classic data frame. */
  public LoggedFrame(int line, String source, String timeText, long offsetNanos, CanFrame frame) {
    this(line, source, timeText, offsetNanos, Kind.DATA, frame, null);
  }

  /** A line of another kind than a data frame, and why it cannot be sent. */
  static LoggedFrame notData(int line, String source, String timeText, long offsetNanos,
      Kind kind, String unsendable) {
    return new LoggedFrame(line, source, timeText, offsetNanos, kind, null, unsendable);
  }

  public boolean isData() { return kind == Kind.DATA; }
}
