package com.tessivar.bms.can.tool.monitor;

import java.util.List;

/** Where the monitor shows its table, and where its keys come from. */
public interface MonitorScreen extends AutoCloseable {
  /** No key was pressed. */
  int NO_KEY = -1;

  /** Shows the table: {@code title}, the {@code header} line, then the lines. */
  void show(String title, String header, List<String> lines);

  /** The next key pressed, waiting up to {@code millis} (at least 1) for one; or NO_KEY. */
  int readKey(long millis) throws Exception;

  /** Whether keys reach the monitor (a terminal JLine could put in raw mode). */
  boolean readsKeys();

  @Override void close();
}
