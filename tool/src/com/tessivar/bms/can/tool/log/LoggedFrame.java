package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.bus.CanFrame;

/**
 * One frame of a log: where it stands (line), which interface or ASC channel logged it (source),
 * its time stamp as the log writes it (timeText, without candump's parentheses), and when, in
 * nanoseconds from the log's first frame.
 */
public record LoggedFrame(
    int line, String source, String timeText, long offsetNanos, CanFrame frame) {}
