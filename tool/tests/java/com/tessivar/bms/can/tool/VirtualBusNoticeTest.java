package com.tessivar.bms.can.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.Map;
import org.junit.jupiter.api.Test;

/** Which bus the tool says it is on. */
class VirtualBusNoticeTest {
  @Test
  void namesTheBusAsTheVirtualCanlibChoosesIt() {
    assertEquals("on the virtual CANlib: bus 'velmora-1000', shared by all your programs on it;"
            + " VIRTUAL_CANLIB_BUS picks another",
        VirtualBusNotice.describe(Map.of(), "Linux", "1000"));
    assertEquals("on the virtual CANlib: bus 'velmora-1000', shared by all your programs on it;"
            + " VIRTUAL_CANLIB_BUS picks another",
        VirtualBusNotice.describe(Map.of("VIRTUAL_CANLIB_BUS", ""), "Linux", "1000"));
    assertEquals("on the virtual CANlib: bus 'bench-a' (from VIRTUAL_CANLIB_BUS)",
        VirtualBusNotice.describe(Map.of("VIRTUAL_CANLIB_BUS", "bench-a"), "Linux", "1000"));
    assertEquals("on the virtual CANlib: bus 'test-%p', a bus of this program's own",
        VirtualBusNotice.describe(Map.of("VIRTUAL_CANLIB_BUS", "test-%p"), "Linux", "1000"));
    assertEquals("on the virtual CANlib: a bus of this program's own (on Windows no other program"
            + " shares it)",
        VirtualBusNotice.describe(Map.of("VIRTUAL_CANLIB_BUS", "bench-a"), "Windows 10", "?"));
  }
}
