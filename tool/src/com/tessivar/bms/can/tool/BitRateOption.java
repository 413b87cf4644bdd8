package com.tessivar.bms.can.tool;

import picocli.CommandLine.Option;

/** The bit rate every command that opens channels takes (see {@link BitRate}). */
final class BitRateOption {
  @Option(names = {"-b", "--bitrate"}, paramLabel = "RATE",
      description = "bit/s (e.g. 500000), or a CANlib predefined rate: " + BitRate.NAMES
          + " (default: ${DEFAULT-VALUE})")
  String bitrate = "500K";

  int bitrate() throws UsageException { return BitRate.parse(bitrate); }
}
