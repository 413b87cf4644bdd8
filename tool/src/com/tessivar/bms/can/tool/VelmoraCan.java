package com.tessivar.bms.can.tool;

import com.tessivar.bms.can.tool.command.DecodeCommand;
import com.tessivar.bms.can.tool.command.DemoCommand;
import com.tessivar.bms.can.tool.command.DumpCommand;
import com.tessivar.bms.can.tool.command.MonitorCommand;
import com.tessivar.bms.can.tool.command.PlotCommand;
import com.tessivar.bms.can.tool.command.ReplayCommand;
import com.tessivar.bms.can.tool.command.SendCommand;
import com.tessivar.bms.can.tool.command.SimulateCommand;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.util.concurrent.Callable;
import picocli.AutoComplete;
import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.ParameterException;

/**
 * {@code velmora-can}: dump, send, monitor, replay and demo on CAN channels through the VelmoraJava
 * library. Run it through its launcher script, which names the library and the CANlib for the
 * project's loader ({@code velmora.library}, {@code velmora.canlib}).
 */
@Command(name = ToolContext.PROGRAM, mixinStandardHelpOptions = true,
    version = ToolContext.PROGRAM + " " + ToolVersion.VERSION,
    description = {"CAN frames on Kvaser's CANlib (or the virtual one) through VelmoraJava.",
        "decode and plot read logs through a CAN database (--dbc) and need no CANlib."},
    footer = {"", "CANlib: the system's libcanlib.so.1 (Kvaser's), or ours with the launcher's",
        "${sys:velmora.canlib.options:---virtual} (anywhere on the command line).",
        "Exit status: 0 done, 1 the CAN library failed, 2 bad command line, log or database,",
        "141 output closed (e.g. by | head).",
        "Shell completion: source <(velmora-can generate-completion)"})
public final class VelmoraCan implements Callable<Integer> {
  public static final int EXIT_OK = 0;
  public static final int EXIT_CAN_FAILURE = 1;
  static final int EXIT_USAGE = 2;
  /** Output gone: what a shell reports for a program that SIGPIPE ended (128 + 13). */
  static final int EXIT_OUTPUT_CLOSED = 141;

  private VelmoraCan() {}

  public static void main(String[] args) {
    StopRequest stop = StopRequest.onShutdown();
    int status = run(args, System.out, System.err, stop);
    stop.finished();
    System.exit(status);
  }

  /** Runs one command line; returns the exit status. */
  static int run(String[] args, PrintStream out, PrintStream err, StopRequest stop) {
    ToolContext context = new ToolContext(out, err, stop);
    CommandLine cli = new CommandLine(new VelmoraCan())
                          .addSubcommand("dump", new DumpCommand(context))
                          .addSubcommand("send", new SendCommand(context))
                          .addSubcommand("monitor", new MonitorCommand(context))
                          .addSubcommand("replay", new ReplayCommand(context))
                          .addSubcommand("simulate", new SimulateCommand(context))
                          .addSubcommand("demo", new DemoCommand(context))
                          .addSubcommand("decode", new DecodeCommand(context))
                          .addSubcommand("plot", new PlotCommand(context))
                          .addSubcommand(new CommandLine.HelpCommand())
                          .addSubcommand(new AutoComplete.GenerateCompletion());
    cli.getSubcommands().get("generate-completion").getCommandSpec().usageMessage().hidden(true);
    cli.setOut(new PrintWriter(out, true));
    cli.setErr(new PrintWriter(err, true));
    cli.setParameterExceptionHandler(VelmoraCan::reportUsageMistake);
    cli.setExecutionExceptionHandler((failure, command, parsed) -> report(failure, err));
    return guarded(() -> cli.execute(args), err);
  }

  /**
   * Runs {@code body}; what the tool did not foresee (an Error such as OutOfMemoryError, which
   * picocli passes on untouched) still ends in one line and status 1, never a stack trace.
   */
  static int guarded(Callable<Integer> body, PrintStream err) {
    try {
      return body.call();
    } catch (Throwable failure) {
      return reportUnforeseen(failure, err);
    }
  }

  @Override
  public Integer call() throws UsageException {
    throw new UsageException("no command given; use dump, send, monitor, replay, simulate, demo,"
        + " decode or plot (see --help)");
  }

  private static int reportUsageMistake(ParameterException mistake, String[] args) {
    String message = mistake.getMessage().lines().findFirst().orElse("bad command line");
    mistake.getCommandLine().getErr().println(
        ToolContext.PROGRAM + ": " + message + " (see --help)");
    return EXIT_USAGE;
  }

  private static int report(Exception failure, PrintStream err) {
    if (failure instanceof RuntimeException) return reportUnforeseen(failure, err);
    if (failure instanceof OutputClosedException) return EXIT_OUTPUT_CLOSED;
    if (failure instanceof UsageException) {
      err.println(ToolContext.PROGRAM + ": " + failure.getMessage());
      return EXIT_USAGE;
    }
    // The library's exceptions carry the whole story in their message, CANlib's text last.
    err.println(ToolContext.PROGRAM + ": " + describe(failure));
    for (Throwable also : failure.getSuppressed()) {
      err.println(ToolContext.PROGRAM + ": also: " + describe(also));
    }
    return EXIT_CAN_FAILURE;
  }

  private static int reportUnforeseen(Throwable failure, PrintStream err) {
    String line;
    if (failure instanceof OutOfMemoryError) {
      line = "out of memory (" + failure.getMessage()
          + "); give the JVM more with VELMORA_JAVA_OPTS, e.g. -Xmx1g";
    } else {
      // Where it happened is enough for a report of the tool's fault.
      StackTraceElement[] trace = failure.getStackTrace();
      line = "internal error: " + failure + (trace.length > 0 ? " at " + trace[0] : "")
          + "; please report it";
    }
    err.println(ToolContext.PROGRAM + ": " + line.replaceAll("\\R+", " "));
    return EXIT_CAN_FAILURE;
  }

  private static String describe(Throwable failure) {
    String message = failure.getMessage() != null ? failure.getMessage() : failure.toString();
    return FailureHints.withHint(message);
  }
}
