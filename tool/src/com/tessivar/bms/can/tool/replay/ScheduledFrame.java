package com.tessivar.bms.can.tool.replay;

import com.tessivar.bms.can.tool.bus.CanFrame;

/** A logged frame bound for one channel, at its offset into the log. */
public record ScheduledFrame(int channel, long offsetNanos, CanFrame frame) {}
