package com.tessivar.bms.can.dbc;

/** How a signal's bits lie in the frame: {@code @1} in a DBC is Intel, {@code @0} is Motorola. */
public enum ByteOrder {
  /** Little endian; the start bit is the least significant bit. */
  INTEL,
  /** Big endian; the start bit is the most significant bit, in sawtooth numbering. */
  MOTOROLA
}
