package com.tessivar.bms.can.tool.log;

import com.tessivar.bms.can.tool.UsageException;
import java.nio.file.Path;

/** The one-line report of a log line that cannot be replayed: {@code FILE:LINE: reason}. */
public final class LogProblem {
  private LogProblem() {}

  public static UsageException at(Path file, int line, String reason) {
    return new UsageException(file + ":" + line + ": " + reason);
  }
}
