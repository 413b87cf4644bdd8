package com.tessivar.bms.can.tool.monitor;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The monitor's rows: order, counts, mean period, age, changed bytes, clearing and dropping. */
class MonitorTableTest {
  private static final long MS = 1_000_000;

  private static CanFrame frame(String text) throws UsageException { return CanFrame.parse(text); }

  @Test
  void rowsPerChannelAndIdSortedByIdWithPeriodAgeAndChangedBytes() throws Exception {
    MonitorTable table = new MonitorTable();
    table.add(0, frame("300#0102"), 0);
    table.add(1, frame("100#AA"), 5 * MS);
    table.add(0, frame("300#0103"), 100 * MS);
    table.add(0, frame("300#010304"), 200 * MS);
    table.add(0, frame("00000100#01"), 210 * MS);
    assertEquals(List.of(" 1  100           1          -       245  [1]  AA",
                     " 0  00000100      1          -        40  [1]  01",
                     " 0  300           3      100.0        50  [3]  01  03  04*"),
        table.lines(250 * MS));
    assertEquals(3, table.rowCount());
    assertEquals(5, table.frameCount());
  }

  @Test
  void clearingRestartsCountsAndDroppingRemovesQuietRows() throws Exception {
    MonitorTable table = new MonitorTable();
    table.add(0, frame("123#01"), 0);
    table.add(0, frame("123#02"), 10 * MS);
    table.add(0, frame("456#01"), 900 * MS);
    table.clearCounts();
    table.add(0, frame("456#01"), 1000 * MS);
    assertEquals(List.of(" 0  123           0          -       990  [1]  02",
                     " 0  456           1          -         0  [1]  01"),
        table.lines(1000 * MS));
    assertEquals(1, table.frameCount());
    table.dropOlderThan(500 * MS, 1000 * MS);
    assertEquals(
        List.of(" 0  456           1          -         0  [1]  01"), table.lines(1000 * MS));
  }
}
