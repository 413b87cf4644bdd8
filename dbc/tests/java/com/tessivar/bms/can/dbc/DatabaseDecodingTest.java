package com.tessivar.bms.can.dbc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** A whole database read, and frames decoded through it. */
class DatabaseDecodingTest {
  private static CanDatabase database;

  @BeforeAll
  static void load() throws DbcFormatException {
    database = BmsDatabase.load();
  }

  /** A 12-byte receive record: identifier big endian (0x80 in byte 0 for extended), then data. */
  private static byte[] record(int identifier, boolean extended, String data) {
    byte[] record = new byte[CanDatabase.RECORD_LENGTH];
    record[0] = (byte) ((identifier >>> 24) | (extended ? 0x80 : 0));
    record[1] = (byte) (identifier >>> 16);
    record[2] = (byte) (identifier >>> 8);
    record[3] = (byte) identifier;
    byte[] bytes = HexFormat.of().parseHex(data);
    System.arraycopy(bytes, 0, record, 4, bytes.length);
    return record;
  }

  private static Map<String, String> decoded(List<SignalValue> values) {
    Map<String, String> byName = new LinkedHashMap<>();
    for (SignalValue value : values) {
      byName.put(value.signal().name(), value.rawText() + "=" + value.value()
          + (value.label() == null ? "" : "/" + value.label()));
    }
    return byName;
  }

  @Test
  void readsTheModelAndPassesOverSectionsItDoesNotUse() {
    assertEquals(List.of("BMS", "Charger", "Logger"), database.nodes());
    assertEquals("Battery pack of the test bench; \"quoted\" text.", database.comment());
    assertEquals(List.of("PackStatus", "CellVoltages", "Diagnostics", "Extended", "Measurements",
        "Insulation", "CCVS", "ChargerCommand", "ChargerLimits"),
        database.messages().stream().map(CanMessage::name).toList());
    assertEquals(Map.of(0L, "Open", 1L, "Precharge", 2L, "Closed", 3L, "Welded"),
        database.valueTables().get("ContactorStates"));

    CanMessage pack = database.message("PackStatus");
    assertEquals(100, pack.cycleTimeMillis());
    assertEquals("Pack summary,\nsent every 100 ms", pack.comment());
    CanSignal current = pack.signal("PackCurrent");
    assertEquals(ByteOrder.INTEL, current.byteOrder());
    assertTrue(current.isSigned());
    assertEquals(-0.05, current.factor());
    assertEquals(-1600, current.minimum());
    assertEquals("Positive when discharging", current.comment());
    assertEquals(List.of("Charger", "Logger"), pack.signal("PackVoltage").receivers());
    assertEquals(Long.valueOf(0), current.startValueRaw(), "BA_DEF_DEF_ gives the start value");

    CanMessage limits = database.message("ChargerLimits");
    assertEquals(1000, limits.cycleTimeMillis());
    assertEquals(List.of("Logger", "BMS"), limits.extraTransmitters());
    assertTrue(limits.isSentBy("BMS"));
    assertFalse(limits.isSentBy("Logger2"));
    assertEquals(Long.valueOf(4000), limits.signal("MaxVoltage").startValueRaw());
    assertEquals(-1, database.message("CellVoltages").cycleTimeMillis(), "a cycle time of 0 is none");

    CanMessage extended = database.message("Extended");
    assertTrue(extended.isExtended());
    assertEquals(0x01ABCDEF, extended.id());
    assertFalse(extended.isJ1939(), "VFrameFormat ExtendedCAN");
    assertTrue(database.message("CCVS").isJ1939());
    assertEquals(0xFEF1, database.message("CCVS").pgn());
    assertNull(database.message("VECTOR__INDEPENDENT_SIG_MSG"));
    assertEquals("°C", database.message("CellVoltages").signal("MaxTemp").unit());
  }

  @ParameterizedTest(name = "{0} {1}")
  @CsvSource(delimiter = ';', value = {
      // identifier; extended; expected message
      "300;          false;              PackStatus",
      "300;          true;              ''",
      "1ABCDEF;      true;              Extended",
      "1ABCDEF;      false;              ''",
      "18FEF1FE;     true;              CCVS",
      "0CFEF133;     true;              CCVS",
      "1CFEF100;     true;              CCVS",
      "18FEF2FE;     true;              ''",
      "18EF2A17;     true;              ChargerCommand",
      "0CEF5533;     true;              ChargerCommand",
      "18EE2A17;     true;              ''",
      "18FEF1FE;     false;              ''",
      "123;          false;              ''",
  })
  void findsTheMessageOfAFrameByIdentifierOrJ1939Group(String identifier, boolean extended,
      String expected) {
    int id = Integer.parseUnsignedInt(identifier, 16);
    CanMessage byId = database.findMessage(id, extended);
    assertEquals(expected, byId == null ? "" : byId.name());
    assertSame(byId, database.findMessage(record(id, extended, "")));
  }

  /** Two nodes send the same PGN: each frame goes to its own source address's message. */
  @ParameterizedTest(name = "{0}")
  @CsvSource({"18FF1021, FromBms", "0CFF1021, FromBms", "18FF1032, FromCharger",
      "18FF1099, FromBms", "18FF1121, ''"})
  void picksTheMessageOfTheSourceAddressWhenMessagesShareAPgn(String identifier,
      String expected) throws DbcFormatException {
    CanDatabase shared = CanDatabase.parse("""
        BO_ 2566852641 FromBms: 8 BMS
         SG_ A : 0|8@1+ (1,0) [0|0] "" X
        BO_ 2566852658 FromCharger: 8 Charger
         SG_ B : 0|8@1+ (1,0) [0|0] "" X
        BA_DEF_ BO_ "VFrameFormat" ENUM "StandardCAN","ExtendedCAN","reserved","J1939PG";
        BA_ "VFrameFormat" BO_ 2566852641 3;
        BA_ "VFrameFormat" BO_ 2566852658 3;
        """, "shared.dbc");
    CanMessage found = shared.findMessage(Integer.parseUnsignedInt(identifier, 16), true);
    assertEquals(expected, found == null ? "" : found.name());
  }

  @Test
  void decodesAReceiveRecordAtTheDatabaseLength() {
    // PackVoltage 0x0FA0 = 4000 -> 400 V (Motorola); PackCurrent 0xFFEC = -20 -> 1 A;
    // StateOfCharge 0xA0 = 160 -> 80 %; Contactor bits 41..42 = 2 (Closed); Balancing bit 63.
    byte[] record = record(0x300, false, "0FA0ECFFA0040080");
    assertEquals(Map.of(
        "PackVoltage", "4000=400.0",
        "PackCurrent", "-20=1.0",
        "StateOfCharge", "160=80.0",
        "Contactor", "2=2.0/Closed",
        "Balancing", "1=1.0"), decoded(database.decodeRecord(record)));

    // Only 4 bytes belong to ChargerLimits: the record's other bytes are not read.
    byte[] limits = record(0x304, false, "A00F8813FFFFFFFF");
    assertEquals(Map.of("MaxVoltage", "4000=400.0", "MaxCurrent", "5000=500.0"),
        decoded(database.decodeRecord(limits)));
    assertNull(database.decodeRecord(record(0x306, false, "")));

    byte[] energy = record(0x1ABCDEF, true, "FFFFFFFFFFFFFFFF");
    assertEquals("18446744073709551615", database.decodeRecord(energy).get(0).rawText());
  }

  @Test
  void leavesOutSignalsPastTheEndOfAShortFrame() {
    CanMessage pack = database.message("PackStatus");
    byte[] data = HexFormat.of().parseHex("0FA0ECFFA0");
    assertEquals(List.of("PackVoltage", "PackCurrent", "StateOfCharge"),
        pack.decode(data).stream().map(value -> value.signal().name()).toList());
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = ';', value = {
      // CellVoltages: Module M selects Cell1_M0 (m0) or Cell1_M1 (m1); MaxTemp always.
      "CellVoltages; 00B80B00000000E2; Module=0 Cell1_M0=3000 MaxTemp=-30",
      "CellVoltages; 01B80B00000000E2; Module=1 Cell1_M1=3000 MaxTemp=-30",
      "CellVoltages; 02B80B00000000E2; Module=2 MaxTemp=-30",
      // Diagnostics: Page (M) 1 selects Group (m1M); Group 2, 3 or 5 selects FaultCode;
      // Page 2..4 selects Serial; Detail always.
      "Diagnostics;  2134120078563412; Page=1 Group=2 FaultCode=4660 Detail=0",
      "Diagnostics;  3134120078563412; Page=1 Group=3 FaultCode=4660 Detail=0",
      "Diagnostics;  4134120078563412; Page=1 Group=4 Detail=0",
      "Diagnostics;  5134120078563412; Page=1 Group=5 FaultCode=4660 Detail=0",
      "Diagnostics;  5234120078563412; Page=2 Detail=0 Serial=305419896",
      "Diagnostics;  5434120078563412; Page=4 Detail=0 Serial=305419896",
      "Diagnostics;  5534120078563412; Page=5 Detail=0",
      "Diagnostics;  5034120078563412; Page=0 Detail=0",
  })
  void decodesOnlyTheSignalsTheMultiplexersSelect(String message, String data, String expected) {
    StringBuilder actual = new StringBuilder();
    for (SignalValue value : database.message(message).decode(HexFormat.of().parseHex(data))) {
      actual.append(actual.length() == 0 ? "" : " ").append(value.signal().name()).append('=')
          .append(value.rawText());
    }
    assertEquals(expected, actual.toString());
  }

  @Test
  void decodesIntoTheCallersArraysLikeTheListDecoding() {
    CanMessage diagnostics = database.message("Diagnostics");
    long[] raw = new long[diagnostics.signals().size()];
    double[] physical = new double[raw.length];
    byte[] record = record(0x302, false, "2134120078563412");
    assertEquals(4, diagnostics.decodeRecordInto(record, raw, physical));
    assertEquals(4660, raw[diagnostics.signal("FaultCode").index()]);
    assertTrue(Double.isNaN(physical[diagnostics.signal("Serial").index()]));
    assertEquals(0, raw[diagnostics.signal("Serial").index()]);

    CanMessage measurements = database.message("Measurements");
    double[] values = new double[2];
    // Temperature: float 21.5 (Intel) = 0x41AC0000; Efficiency: float 0.25 (Motorola) = 0x3E800000.
    byte[] data = HexFormat.of().parseHex("0000AC413E800000");
    assertEquals(2, measurements.decodeInto(data, 0, 8, null, values));
    assertEquals(21.5, values[0]);
    assertEquals(0.25, values[1]);
    assertEquals(-1234.5 * 1000, database.message("Insulation").decode(
        HexFormat.of().parseHex(Long.toHexString(Double.doubleToLongBits(-1234.5)))).get(0).value());
  }
}
