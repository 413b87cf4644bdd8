package com.tessivar.bms.can.tool.monitor;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tessivar.bms.can.tool.UsageException;
import com.tessivar.bms.can.tool.bus.CanFrame;
import com.tessivar.bms.can.tool.signals.SignalFixture;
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
  void withADatabaseRowsAreNamedAndShowEachSignalsLastValueMarkedWhenItChanged() throws Exception {
    MonitorTable table = new MonitorTable(SignalFixture.database());
    table.add(0, frame("320#11030072"), 0);
    table.add(0, frame("320#11030073"), 100 * MS);
    table.add(0, frame("123#01"), 100 * MS);
    // Each module's cells come in a frame of their own: both stay, each marked by its own frames.
    table.add(0, frame("301#00E40C"), 100 * MS);
    table.add(0, frame("301#01F00C"), 150 * MS);
    table.add(0, frame("301#00E50C"), 200 * MS);
    // The receive record lost the trailing 0xFF bytes of this J1939 frame (source address F3).
    table.add(1, frame("18FF50F3#409C"), 200 * MS);
    assertEquals(
        "ch  id        message  count  period ms    ago ms  len  data (* changed)", table.header());
    assertEquals(List.of(" 0  123       -            1          -       100  [1]  01",
                     " 0  301       Cells        3       50.0         0  [3]  00* E5* 0C",
                     "                Module  0*", "                CellA   3.301 V*",
                     "                CellB   3.312 V",
                     " 0  320       State        2      100.0       100  [4]  11  03  00  73*",
                     "                Charge     78.5 %", "                Contactor  3 (Welded)*",
                     "                Counter    7",
                     " 1  18FF50F3  Pack         1          -         0  [4]  40  9C  FF  FF",
                     "                Voltage  400 V", "                Current  -0.1 A"),
        table.lines(200 * MS));
    table.clearCounts();
    assertEquals(List.of(" 0  123       -            0          -       100  [1]  01",
                     " 0  301       Cells        0          -         0  [3]  00  E5  0C",
                     "                Module  0", "                CellA   3.301 V",
                     "                CellB   3.312 V"),
        table.lines(200 * MS).subList(0, 5));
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
