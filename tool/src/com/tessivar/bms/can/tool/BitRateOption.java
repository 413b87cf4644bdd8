package com.tessivar.bms.can.tool;

import com.tessivar.bms.can.tool.bus.BitRate;
import picocli.CommandLine.Option;

/** The bit rate every command that opens channels takes (see {@link BitRate}). */
public final class BitRateOption {
  @Option(names = {"-b", "--bitrate"}, paramLabel = "RATE",
      description = "bit/s (e.g. 500000), or a CANlib predefined rate: " + BitRate.NAMES
          + " (default: ${DEFAULT-VALUE})")
  public String bitrate = "500K";

  public int bitrate() throws UsageException { return BitRate.parse(bitrate); }
}
