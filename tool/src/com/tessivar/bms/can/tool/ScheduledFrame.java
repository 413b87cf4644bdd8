package com.tessivar.bms.can.tool;

/** A logged frame bound for one channel, at its offset into the log. */
record ScheduledFrame(int channel, long offsetNanos, CanFrame frame) {}
