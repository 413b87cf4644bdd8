package com.tessivar.bms.can.tool.monitor;

import com.tessivar.bms.can.tool.StopRequest;
import java.io.IOException;
import java.io.PrintStream;
import java.util.List;
import java.util.logging.Level;
import java.util.logging.Logger;
import org.jline.terminal.Attributes;
import org.jline.terminal.Size;
import org.jline.terminal.Terminal;
import org.jline.terminal.TerminalBuilder;

/**
 * The monitor's table redrawn in place on a terminal: the cursor goes home, every line overwrites
 * the one before and clears its rest, and the whole screen goes out in one write, so nothing
 * flickers. JLine gives the terminal's size and its keys in raw mode. Where JLine finds no terminal
 * it can drive (a Windows console, whose support in JLine needs native parts that Debian's jars
 * lack), the table is still redrawn with the same ANSI sequences, without keys.
 */
public final class TerminalMonitorScreen implements MonitorScreen {
  private static final String ESC = "\033[";
  // JLine reports a terminal it cannot drive through java.util.logging; the monitor says it itself.
  private static final Logger JLINE_LOG = Logger.getLogger("org.jline");

  private final Terminal terminal; // null: ANSI output only, no keys
  private final Attributes savedAttributes;
  private final PrintStream out;

  private TerminalMonitorScreen(Terminal terminal, PrintStream out) {
    this.terminal = terminal;
    this.out = out;
    this.savedAttributes = terminal == null ? null : terminal.enterRawMode();
    write(ESC + "?25l" + ESC + "2J");
  }

  /** A screen on the process's terminal; Ctrl-C in raw mode still asks {@code stop} to stop. */
  public static TerminalMonitorScreen open(PrintStream out, StopRequest stop) {
    JLINE_LOG.setLevel(Level.OFF);
    Terminal terminal = null;
    try {
      terminal = TerminalBuilder.builder()
                     .system(true)
                     .nativeSignals(true)
                     .signalHandler(signal -> {
                       if (signal == Terminal.Signal.INT || signal == Terminal.Signal.QUIT) {
                         stop.request();
                       }
                     })
                     .build();
      if (terminal.getType().startsWith(Terminal.TYPE_DUMB)) {
        terminal.close();
        terminal = null;
      }
    } catch (IOException | RuntimeException e) {
      terminal = null;
    }
    return new TerminalMonitorScreen(terminal, out);
  }

  @Override
  public boolean readsKeys() {
    return terminal != null;
  }

  @Override
  public void show(String title, String header, List<String> lines) {
    int rows = Integer.MAX_VALUE;
    int columns = Integer.MAX_VALUE;
    if (terminal != null) {
      Size size = terminal.getSize();
      if (size.getRows() > 0) rows = size.getRows();
      if (size.getColumns() > 0) columns = size.getColumns();
    }
    StringBuilder screen = new StringBuilder(ESC + "H");
    appendLine(screen, title, columns);
    appendLine(screen, header, columns);
    // Two lines of heading, one for "more", one left empty so that the terminal does not scroll.
    int room = rows == Integer.MAX_VALUE ? lines.size() : Math.max(rows - 4, 0);
    for (int i = 0; i < lines.size() && i < room; i++) appendLine(screen, lines.get(i), columns);
    if (lines.size() > room) {
      appendLine(screen, "... " + (lines.size() - room) + " more lines", columns);
    }
    screen.append(ESC + "J");
    write(screen.toString());
  }

  private static void appendLine(StringBuilder screen, String line, int columns) {
    screen.append(line.length() > columns ? line.substring(0, columns) : line)
        .append(ESC + "K\r\n");
  }

  @Override
  public int readKey(long millis) throws Exception {
    if (terminal == null) {
      Thread.sleep(millis);
      return NO_KEY;
    }
    int key = terminal.reader().read(Math.max(millis, 1));
    return key >= 0 ? key : NO_KEY;
  }

  private void write(String text) {
    if (terminal != null) {
      terminal.writer().write(text);
      terminal.writer().flush();
    } else {
      out.print(text);
      out.flush();
    }
  }

  @Override
  public void close() {
    write(ESC + "?25h");
    if (terminal == null) return;
    terminal.setAttributes(savedAttributes);
    try {
      terminal.close();
    } catch (IOException e) {
      // The terminal is the user's; nothing is left to restore once its attributes are back.
    }
  }
}
