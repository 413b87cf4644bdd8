package com.tessivar.bms.can.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.Map;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Which bus the tool says it is on: the name each OS's virtual CANlib gives it. */
class VirtualBusNoticeTest {
  private static final String UNSET = "<unset>";

  @ParameterizedTest(name = "[{index}] {0}, VIRTUAL_CANLIB_BUS={1}")
  @CsvSource(delimiter = '|',
      value = {
          "Linux      | <unset> | bus 'velmora-1000', shared by all your programs on it; VIRTUAL_CANLIB_BUS picks another",
          "Linux      | ''      | bus 'velmora-1000', shared by all your programs on it; VIRTUAL_CANLIB_BUS picks another",
          "Linux      | bench-a | bus 'bench-a' (from VIRTUAL_CANLIB_BUS)",
          "Linux      | test-%p | bus 'test-%p', a bus of this program's own",
          // Windows: one bus per user and logon session, named velmora, not after the user id.
          "Windows 11 | <unset> | bus 'velmora', shared by all your programs on it in this logon session; VIRTUAL_CANLIB_BUS picks another",
          "Windows 10 | ''      | bus 'velmora', shared by all your programs on it in this logon session; VIRTUAL_CANLIB_BUS picks another",
          "Windows 10 | bench-a | bus 'bench-a' (from VIRTUAL_CANLIB_BUS)",
          "Windows Server 2022 | %p | bus '%p', a bus of this program's own",
      })
  void
  namesTheBusAsTheVirtualCanlibOfThatSystemChoosesIt(String os, String bus, String expected) {
    Map<String, String> environment =
        bus.equals(UNSET) ? Map.of() : Map.of(VirtualBusNotice.BUS_VARIABLE, bus);
    assertEquals("on the virtual CANlib: " + expected,
        VirtualBusNotice.describe(environment, os, "1000"));
  }
}
