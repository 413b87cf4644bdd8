package com.tessivar.bms.can.tool.signals;

import com.tessivar.bms.can.dbc.CanDatabase;

/**
 * A small database for the tool's signal tests: a labelled signal with a start value and one with
 * no range, a multiplexed message, a J1939 message with a signed signal, and a message longer
 * than a classic frame.
 */
public final class SignalFixture {
  private static final String DBC = String.join("\n", "VERSION \"\"", "BU_: BMS",
      "BO_ 800 State: 4 BMS", " SG_ Charge : 0|16@1+ (0.1,0) [0|100] \"%\" BMS",
      " SG_ Contactor : 24|3@1+ (1,0) [0|4] \"\" BMS",
      " SG_ Counter : 28|4@1+ (1,0) [0|0] \"\" BMS", "BO_ 769 Cells: 3 BMS",
      " SG_ Module M : 0|8@1+ (1,0) [0|0] \"\" BMS",
      " SG_ CellA m0 : 8|16@1+ (0.001,0) [0|5] \"V\" BMS",
      " SG_ CellB m1 : 8|16@1+ (0.001,0) [0|5] \"V\" BMS", "BO_ 2566869221 Pack: 4 BMS",
      " SG_ Voltage : 0|16@1+ (0.01,0) [0|655.35] \"V\" BMS",
      " SG_ Current : 16|16@1- (0.1,0) [-3276.8|3276.7] \"A\" BMS", "BO_ 1024 Wide: 12 BMS",
      " SG_ Far : 80|8@1+ (1,0) [0|0] \"\" BMS", "BA_DEF_ SG_ \"GenSigStartValue\" INT 0 65535;",
      "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"reserved\",\"J1939PG\";",
      "BA_ \"VFrameFormat\" BO_ 2566869221 3;", "BA_ \"GenSigStartValue\" SG_ 800 Counter 7;",
      "VAL_ 800 Contactor 4 \"Fault\" 3 \"Welded\" 2 \"Closed\" 1 \"Precharge\" 0 \"Open\" ;", "");

  private SignalFixture() {}

  public static CanDatabase database() throws Exception {
    return CanDatabase.parse(DBC, "test.dbc");
  }
}
