package com.tessivar.bms.can.dbc;

/** What a signal's raw bits mean: an integer, or an IEEE number ({@code SIG_VALTYPE_ 1} and 2). */
public enum SignalValueType {
  INTEGER,
  FLOAT,
  DOUBLE
}
