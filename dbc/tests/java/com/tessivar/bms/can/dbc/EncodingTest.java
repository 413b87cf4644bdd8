package com.tessivar.bms.can.dbc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.math.BigDecimal;
import java.util.HashMap;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.Random;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Frames built from physical values and labels. */
class EncodingTest {
  private static CanDatabase database;

  @BeforeAll
  static void load() throws DbcFormatException {
    database = BmsDatabase.load();
  }

  private static String encode(String message, Map<String, ?> values) throws SignalEncodingException {
    return HexFormat.of().withUpperCase().formatHex(database.message(message).encode(values));
  }

  @Test
  void encodesValuesLabelsAndStartValues() throws SignalEncodingException {
    // 400.06 V -> 4000.6 rounds to 4001; 1.04 A / -0.05 = -20.8 rounds to -21 (0xFFEB);
    // 80.5 % -> 161; Closed -> 2 at bits 41..42; Balancing at bit 63.
    assertEquals("0FA1EBFFA1040080", encode("PackStatus", Map.of("PackVoltage", 400.06,
        "PackCurrent", 1.04, "StateOfCharge", "80.5", "Contactor", "Closed", "Balancing", 1)));
    // MaxVoltage has GenSigStartValue 4000 (raw), MaxCurrent none: raw 0.
    assertEquals("A00F0000", encode("ChargerLimits", Map.of()));
    assertEquals("01B80B0000000000", encode("CellVoltages", Map.of("Module", 1, "Cell1_M1", 3.0,
        "MaxTemp", 40)));
    // Temperature as a float (Intel); Efficiency takes the default start value, raw 0.
    assertEquals("0000AC4100000000", encode("Measurements", Map.of("Temperature", 21.5)));
    assertEquals(-1234.5, Double.longBitsToDouble(Long.parseUnsignedLong(
        encode("Insulation", Map.of("Resistance", -1234500.0)), 16)));
    // Above 2^63 an unsigned 64-bit raw value is still exact.
    CanMessage extended = database.message("Extended");
    assertEquals(new BigDecimal(9.3e18).toBigInteger().toString(),
        extended.decode(extended.encode(Map.of("Energy", 9.3e18))).get(0).rawText());
  }

  @ParameterizedTest(name = "{0}.{1} = {2}")
  @CsvSource(delimiter = ';', value = {
      "PackStatus;   PackVoltage; 1000.1;  signal PackVoltage: 1000.1 is outside its range [0.0|1000.0]",
      "PackStatus;   PackVoltage; -0.1;    signal PackVoltage: -0.1 is outside its range [0.0|1000.0]",
      "Diagnostics;  Detail;      256;     signal Detail: raw value 256 for 256.0 does not fit 8 unsigned bits",
      "Diagnostics;  Detail;      -1;      signal Detail: raw value -1 for -1.0 does not fit 8 unsigned bits",
      "Extended;     Energy;      1.8446744073709552E19; signal Energy: raw value 18446744073709551616 for 1.8446744073709552E19 does not fit 64 unsigned bits",
      "CellVoltages; MaxTemp;     126;     signal MaxTemp: 126.0 is outside its range [-40.0|125.0]",
      "PackStatus;   Contactor;   Melted;  signal Contactor: 'Melted' is neither a number nor one of its labels [Open, Precharge, Closed, Welded]",
      "PackStatus;   Flow;        1;       message PackStatus has no signal Flow",
      "CellVoltages; Cell1_M1;    3.0;     signal Cell1_M1 is not sent when Module is 0",
  })
  void refusesWhatTheFrameCannotCarry(String message, String signal, String value, String reason) {
    Object given = value.matches("-?[0-9.E]+") ? (Object) Double.parseDouble(value) : value;
    SignalEncodingException refused = assertThrows(SignalEncodingException.class,
        () -> database.message(message).encode(Map.of(signal, given)));
    assertEquals(reason, refused.getMessage());
  }

  @Test
  void aRangeWrittenTheWrongWayRoundHoldsTheValuesBetweenItsBounds() throws Exception {
    CanDatabase reversed = CanDatabase.parse("VERSION \"\"\n\nBU_: Ecu\n\n"
            + "BO_ 256 Drive: 2 Ecu\n"
            + " SG_ Torque : 0|16@1- (-0.1,5) [3281.8|-3271.7] \"Nm\" Vector__XXX\n",
        "reversed.dbc");
    CanMessage drive = reversed.message("Drive");
    assertEquals(-100.0, drive.decode(drive.encode(Map.of("Torque", -100.0))).get(0).value(),
        1e-9);
    SignalEncodingException refused = assertThrows(SignalEncodingException.class,
        () -> drive.encode(Map.of("Torque", 3300.0)));
    assertEquals("signal Torque: 3300.0 is outside its range [-3271.7|3281.8]",
        refused.getMessage());
  }

  @Test
  void decodingGivesBackWhatWasEncodedToWithinHalfAStep() throws SignalEncodingException {
    Random random = new Random(7);
    for (String name : List.of("PackStatus", "ChargerLimits", "CCVS", "ChargerCommand",
        "Measurements")) {
      CanMessage message = database.message(name);
      for (int round = 0; round < 200; round++) {
        Map<String, Double> values = new HashMap<>();
        for (CanSignal signal : message.signals()) {
          double low = signal.hasRange() ? signal.minimum() : -1000;
          double high = signal.hasRange() ? signal.maximum() : 1000;
          values.put(signal.name(), low + random.nextDouble() * (high - low));
        }
        for (SignalValue decoded : message.decode(message.encode(values))) {
          CanSignal signal = decoded.signal();
          double expected = values.get(signal.name());
          double step = signal.valueType() == SignalValueType.INTEGER ? Math.abs(signal.factor()) / 2
              : Math.abs(expected) * 1e-7;
          assertEquals(expected, decoded.value(), step * (1 + 1e-9), name + "." + signal.name());
        }
      }
    }
  }
}
