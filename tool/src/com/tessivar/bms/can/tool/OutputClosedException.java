package com.tessivar.bms.can.tool;

import java.io.PrintStream;

/**
 * Standard output is gone: the program reading it ended (as {@code | head} does) or the disk is
 * full. A command that prints stops at once and closes its channels, and the tool ends quietly
 * with {@link VelmoraCan#EXIT_OUTPUT_CLOSED}, as candump and the shell's tools do when SIGPIPE ends
 * them. Java's streams never raise a failed write, so commands ask after each one.
 */
public final class OutputClosedException extends Exception {
  private static final long serialVersionUID = 1L;

  private OutputClosedException() { super("standard output is closed"); }

  /** Throws when a write to {@code out} has failed (which also sends what it holds). */
  public static void check(PrintStream out) throws OutputClosedException {
    if (out.checkError()) throw new OutputClosedException();
  }
}
