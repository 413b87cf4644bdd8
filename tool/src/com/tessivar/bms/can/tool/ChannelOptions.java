package com.tessivar.bms.can.tool;

import picocli.CommandLine.Option;

/** The channel of a command that uses one channel. */
public final class ChannelOptions {
  @Option(names = {"-c", "--channel"}, paramLabel = "N",
      description = "CANlib channel number (default: ${DEFAULT-VALUE})")
  int channel = 0;

  public int channel() throws UsageException {
    return Arguments.checkRange("--channel", channel, 0, Integer.MAX_VALUE);
  }
}
