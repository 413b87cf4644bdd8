package com.tessivar.bms.can.tool;

import java.nio.file.Path;

/** The one-line report of a log line that cannot be replayed: {@code FILE:LINE: reason}. */
final class LogProblem {
  private LogProblem() {}

  static UsageException at(Path file, int line, String reason) {
    return new UsageException(file + ":" + line + ": " + reason);
  }
}
