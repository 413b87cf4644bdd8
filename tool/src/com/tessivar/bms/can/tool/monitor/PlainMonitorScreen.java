package com.tessivar.bms.can.tool.monitor;

import java.io.PrintStream;
import java.util.List;

/** The monitor's table as plain text, appended at each interval: for pipes, files and logs. */
public final class PlainMonitorScreen implements MonitorScreen {
  private final PrintStream out;

  public PlainMonitorScreen(PrintStream out) { this.out = out; }

  @Override
  public void show(String title, String header, List<String> lines) {
    StringBuilder text = new StringBuilder(title).append('\n');
    text.append(header).append('\n');
    for (String line : lines) text.append(line).append('\n');
    out.print(text.append('\n'));
    out.flush();
  }

  @Override
  public int readKey(long millis) throws InterruptedException {
    Thread.sleep(millis);
    return NO_KEY;
  }

  @Override
  public boolean readsKeys() {
    return false;
  }

  @Override
  public void close() {}
}
