package com.tessivar.bms.can.tool.command;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.tool.OutputClosedException;
import com.tessivar.bms.can.tool.ToolContext;
import com.tessivar.bms.can.tool.VelmoraCan;
import com.tessivar.bms.can.tool.decode.ReadAhead;
import com.tessivar.bms.can.tool.decode.SignalCsvWriter;
import com.tessivar.bms.can.tool.log.LoggedFrame;
import com.tessivar.bms.can.tool.signals.SignalDatabase;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

/**
 * {@code decode}: candump and ASC logs to CSV through a CAN database, one record per decoded
 * signal. It streams: each frame is written as it is read, so memory does not grow with the logs.
 */
@Command(name = "decode", mixinStandardHelpOptions = true,
    description = {"Decode candump or Vector ASC logs into CSV through a CAN database.",
        "One record per decoded signal, UTF-8, RFC 4180 quoting, CR LF line ends, with the header",
        "  " + SignalCsvWriter.HEADER,
        "time as the log writes it, channel the log's interface or ASC channel, id 3 hex digits"
            + " (standard) or 8 (extended), raw the unscaled value, value the physical value in"
            + " plain decimal, label the value-table text. A multiplexed signal appears only"
            + " where its multiplexer selects it. Frames the database does not know, remote,"
            + " error and CAN FD frames, and signals past the end of a short frame, are skipped"
            + " and counted on stderr. A line that is no well-formed frame stops the command with"
            + " FILE:LINE and the reason."})
public final class DecodeCommand implements Callable<Integer> {
  private final ToolContext context;

  @Option(names = "--dbc", required = true, paramLabel = "FILE",
      description = "the CAN database (DBC) to decode with")
  private Path dbc;

  @Parameters(paramLabel = "LOG", arity = "1..*",
      description = "the logs, in candump's format or ASC, decoded one after the other")
  private List<Path> logs;

  public DecodeCommand(ToolContext context) { this.context = context; }

  @Override
  public Integer call() throws Exception {
    CanDatabase database = SignalDatabase.read(dbc);
    // The CSV writer gathers records into blocks itself.
    SignalCsvWriter csv = new SignalCsvWriter(database, context.out);
    try (ReadAhead frames = new ReadAhead(logs)) {
      csv.writeHeader();
      for (ReadAhead.Batch batch = frames.next(); batch != null; batch = frames.next()) {
        // Ctrl-C: the JVM is ending (status 130); what was decoded so far is written out.
        if (context.stop.requested()) break;
        for (LoggedFrame frame : batch.frames()) csv.write(frame, batch.log());
        // A reader gone (| head) ends the decode at once rather than at the log's end.
        OutputClosedException.check(context.out);
      }
    } finally {
      // What was decoded before a bad log line is kept. The writer writes into a PrintStream,
      // which throws nothing and keeps its failures for checkError.
      csv.flush();
    }
    OutputClosedException.check(context.out);
    for (String line : csv.skippedReport()) context.err.println(ToolContext.PROGRAM + ": " + line);
    return VelmoraCan.EXIT_OK;
  }
}
