package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;

/**
 * One log format's reading of its lines, in file order; it keeps only what later lines need (the
 * first time stamp, the number base), so a log of any length is read in the same memory.
 */
interface LogLineParser {
  /** The frame on line {@code lineNumber}, null for a line that carries none (comment, header). */
  LoggedFrame parse(int lineNumber, String line) throws UsageException;
}
