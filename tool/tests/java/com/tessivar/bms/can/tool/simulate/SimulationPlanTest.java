package com.tessivar.bms.can.tool.simulate;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.tool.UsageException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** What simulate sends for a node of the example database, and the mistakes it refuses. */
class SimulationPlanTest {
  private static CanDatabase bms() throws Exception {
    // examples/bms.dbc, which the build puts into the tool's jar for the demo.
    try (InputStream in = SimulationPlanTest.class.getResourceAsStream(
             "/com/tessivar/bms/can/tool/command/bms.dbc")) {
      return CanDatabase.read(in.readAllBytes(), "bms.dbc");
    }
  }

  private static List<String> options(String text) {
    return text.isEmpty() ? List.of() : Arrays.asList(text.split(" "));
  }

  /** The frames of the plan's first message, as ID#DATA. */
  private static List<String> frames(SimulationPlan plan, int message, int count) {
    List<String> frames = new ArrayList<>();
    for (int i = 0; i < count; i++) {
      frames.add(plan.messages().get(message).nextFrame().toSendForm());
    }
    return frames;
  }

  @Test
  void vcuSendsItsCommandWithTheValuesSetAndACounterThatWraps() throws Exception {
    SimulationPlan plan = SimulationPlan.of(bms(), "VCU",
        List.of("VCU_Command.ContactorRequest=Close", "ChargeEnable=1"),
        List.of("VCU_Command.Counter"));
    assertEquals("VCU_Command 100 every 50 ms", plan.describe());
    assertEquals(List.of(), plan.leftOut());
    // Byte 0: ContactorRequest 1, ChargeEnable 1 (bit 2), Counter in the high nibble; byte 1:
    // MaxChargeCurrent's start value 32.
    List<String> expected = new ArrayList<>();
    for (int i = 0; i < 18; i++) expected.add(String.format("100#%X520", i % 16));
    assertEquals(expected, frames(plan, 0, 18));
  }

  @Test
  void aMultiplexedMessageSendsEachValueInTurnUnlessOneIsSet() throws Exception {
    SimulationPlan plan = SimulationPlan.of(bms(), "BMS", List.of(), List.of());
    assertEquals("BMS_CellVoltages 301 every 100 ms (4 multiplexer values in turn),"
            + " BMS_Temperatures 311 every 1000 ms, BMS_State 320 every 100 ms,"
            + " BMS_PackStatus 18FF50E5 every 100 ms, BMS_CurrentLimits 18FF51E5 every 500 ms",
        plan.describe());
    assertEquals(List.of("301#000CE40CE40CE400", "301#010CE40CE40CE400", "301#020CE40CE40CE400",
                     "301#030CE40CE40CE400", "301#000CE40CE40CE400"),
        frames(plan, 0, 5));

    SimulationPlan chosen = SimulationPlan.of(bms(), "BMS",
        List.of("BMS_CellVoltages.Module=2", "BMS_CellVoltages.Cell8Voltage=3.312"), List.of());
    assertEquals(List.of("301#020CE40CF00CE400", "301#020CE40CF00CE400"), frames(chosen, 0, 2));
  }

  @Test
  void theNodesOtherSendersAndMessagesWithoutACycleAreTold() throws Exception {
    // Tester sends VCU_Command through BO_TX_BU_.
    assertEquals("VCU_Command 100 every 50 ms",
        SimulationPlan.of(bms(), "Tester", List.of(), List.of()).describe());
    CanDatabase database = CanDatabase.parse("BU_: N\n"
            + "BO_ 1 Cyclic: 1 N\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n"
            + "BO_ 2 OnEvent: 1 N\n"
            + "BO_ 3 Long: 64 N\n"
            + "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\n"
            + "BA_ \"GenMsgCycleTime\" BO_ 1 10;\nBA_ \"GenMsgCycleTime\" BO_ 3 10;\n",
        "n.dbc");
    SimulationPlan plan = SimulationPlan.of(database, "N", List.of(), List.of());
    assertEquals("Cyclic 001 every 10 ms", plan.describe());
    assertEquals(
        List.of("OnEvent (no GenMsgCycleTime)", "Long (64 bytes, longer than a classic CAN frame)"),
        plan.leftOut());
  }

  @ParameterizedTest(name = "{0} {1} {2}")
  @CsvSource(delimiterString = " => ", quoteCharacter = '`',
      value =
          {// node => --set values => --counter signals => the reason
              "ECU => `` => `` => --node ECU: no node ECU in the database; its nodes are BMS, VCU,"
                  + " Charger, Tester",
              "Charger => `` => `` => --node Charger: Charger sends no message with a cycle time, so"
                  + " there is nothing to simulate",
              "VCU => VCU_Command.Nope=1 => `` => --set VCU_Command.Nope: message VCU_Command has no"
                  + " signal Nope",
              "VCU => VCU_Command.MaxChargeCurrent=251 => `` => --set VCU_Command.MaxChargeCurrent=251:"
                  + " signal MaxChargeCurrent: 251.0 is outside its range [0.0|250.0]",
              "VCU => VCU_Command.ContactorRequest=Ajar => `` => --set VCU_Command.ContactorRequest=Ajar:"
                  + " signal ContactorRequest: 'Ajar' is neither a number nor one of its labels [Open,"
                  + " Close]",
              "VCU => VCU_Command.Counter => `` => bad --set 'VCU_Command.Counter': give"
                  + " MESSAGE.SIGNAL=VALUE, e.g. VCU_Command.ChargeEnable=Enabled",
              "VCU => BMS_State.StateOfCharge=50 => `` => --set BMS_State.StateOfCharge=50: VCU does not"
                  + " send BMS_State",
              "VCU => ChargeEnable=1 ChargeEnable=0 => `` => --set ChargeEnable=0:"
                  + " VCU_Command.ChargeEnable is named twice",
              "VCU => `` => VCU_Command.Counter Counter => --counter Counter: VCU_Command.Counter is"
                  + " named twice",
              "BMS => BMS_CellVoltages.Module=5 => `` => --set BMS_CellVoltages.Module=5: signal Module:"
                  + " 5.0 is outside its range [0.0|3.0]",
              "BMS => BMS_CellVoltages.Module=2 BMS_CellVoltages.Cell1Voltage=3.3 => `` => --set"
                  + " BMS_CellVoltages.Cell1Voltage=3.3: signal Cell1Voltage is not sent when Module is 2",
              "BMS => `` => BMS_CellVoltages.Module => --counter BMS_CellVoltages.Module: it is a"
                  + " multiplexer switch, whose values are sent in turn already"})
  void
  mistakesAreRefusedWithTheReason(String node, String settings, String counters, String reason)
      throws Exception {
    CanDatabase database = bms();
    UsageException refused = assertThrows(UsageException.class,
        ()
            -> SimulationPlan.of(database, node, options(settings == null ? "" : settings),
                options(counters == null ? "" : counters)));
    assertEquals(reason, refused.getMessage());
  }
}
