package com.tessivar.bms.can.tool;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The command line as a user meets it: exit status and what lands on stdout and stderr. */
class VelmoraCanTest {
  private final ByteArrayOutputStream out = new ByteArrayOutputStream();
  private final ByteArrayOutputStream err = new ByteArrayOutputStream();

  private int run(String... args) {
    return VelmoraCan.run(args, new PrintStream(out, true, StandardCharsets.UTF_8),
        new PrintStream(err, true, StandardCharsets.UTF_8), new StopRequest());
  }

  // Every one is refused before the library is loaded or a channel opened.
  @ParameterizedTest(name = "[{index}] {0}")
  @CsvSource(delimiter = '|',
      value =
          {
              "''                          | no command given",
              "frob                        | Unmatched argument at index 0: 'frob'",
              "send                        | Missing required parameter: 'ID#DATA'",
              "send -c 1                   | Missing required parameter: 'ID#DATA'",
              "demo -c 1                   | Unknown options: '-c', '1'",
              "dump 123#01                 | Unmatched argument at index 1: '123#01'",
              "dump --interval 5           | Unknown options: '--interval', '5'",
              "send --time 5 123#01        | Unknown option: '--time'",
              "dump --colour               | Unknown option: '--colour'",
              "dump -c                     | Missing required parameter for option '--channel'",
              "dump -c -1                  | bad --channel '-1'",
              "dump -c one                 | Invalid value for option '--channel': 'one' is not an int",
              "dump --count=-3             | bad --count '-3'",
              "dump -t 0                   | bad --time '0'",
              "dump -t 1s                  | bad --time '1s'",
              "monitor --stale 0           | bad --stale '0'",
              "monitor -i 5                | bad --interval '5'",
              "send -i 1.5 123#01          | Invalid value for option '--interval': '1.5' is not an int",
              "dump -b 3M                  | bad bit rate '3M'",
              "send 123#01 12#01           | bad frame '12#01'",
              "replay                      | Missing required parameter: 'FILE'",
              "replay --speed 0 x.log      | bad --speed '0.0'",
              "replay --map can0 x.log     | bad --map 'can0'",
              "replay --map can0=x x.log   | bad --map 'can0=x'",
              "replay --loops -1 x.log     | bad --loops '-1'",
              "replay /nonexistent/x.log   | cannot read /nonexistent/x.log",
          })
  void
  aMistakeIsOneLineOnStderrAndStatus2(String args, String message) {
    int status = run(args.isEmpty() ? new String[0] : args.split(" "));
    String error = err.toString(StandardCharsets.UTF_8);
    assertEquals(2, status, error);
    assertEquals("", out.toString(StandardCharsets.UTF_8));
    assertTrue(error.startsWith("velmora-can: " + message), error);
    assertTrue(error.indexOf('\n') == error.length() - 1, error);
  }

  @Test
  void helpListsEveryCommandAndEachCommandItsOptions() {
    assertEquals(0, run("--help"));
    String help = out.toString(StandardCharsets.UTF_8);
    for (String command : new String[] {"dump", "send", "monitor", "replay", "demo"}) {
      assertTrue(help.contains(command), command);
    }
    out.reset();
    assertEquals(0, run("help", "dump"));
    String dumpHelp = out.toString(StandardCharsets.UTF_8);
    for (String option : new String[] {
             "--channel", "--bitrate", "--count", "--time", "--all-bytes", "--log", "500K"}) {
      assertTrue(dumpHelp.contains(option), option);
    }
    assertEquals("", err.toString(StandardCharsets.UTF_8));
  }

  // What the tool does not foresee, thrown where a command runs: one line, status 1, no trace.
  @ParameterizedTest(name = "[{index}] {1}")
  @CsvSource(delimiter = '|',
      value =
          {
              "oom     | velmora-can: out of memory (Java heap space); give the JVM more with"
                  + " VELMORA_JAVA_OPTS, e.g. -Xmx1g",
              "runtime | velmora-can: internal error: java.lang.IllegalStateException: broken on"
                  + " two lines at",
              "error   | velmora-can: internal error: java.lang.StackOverflowError at",
          })
  void
  anUnforeseenFailureIsOneLineAndStatus1(String kind, String line) {
    PrintStream errStream = new PrintStream(err, true, StandardCharsets.UTF_8);
    int status = VelmoraCan.guarded(() -> {
      switch (kind) {
        case "oom":
          throw new OutOfMemoryError("Java heap space");
        case "runtime":
          throw new IllegalStateException("broken\non two lines");
        default:
          throw new StackOverflowError();
      }
    }, errStream);
    String error = err.toString(StandardCharsets.UTF_8);
    assertEquals(1, status, error);
    assertTrue(error.startsWith(line), error);
    assertEquals(error.length() - 1, error.indexOf('\n'), "one line: " + error);
  }

  @Test
  void versionIsTheProjectsVersion() {
    assertEquals(0, run("--version"));
    assertEquals("velmora-can " + ToolVersion.VERSION + "\n", out.toString(StandardCharsets.UTF_8));
    assertTrue(ToolVersion.VERSION.matches("[0-9]+\\.[0-9]+\\.[0-9]+"), ToolVersion.VERSION);
  }
}
