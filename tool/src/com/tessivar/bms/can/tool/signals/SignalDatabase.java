package com.tessivar.bms.can.tool.signals;

import com.tessivar.bms.can.dbc.CanDatabase;
import com.tessivar.bms.can.dbc.DbcFormatException;
import com.tessivar.bms.can.tool.UsageException;
import java.io.IOException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;

/**
 * The one way a command reads its {@code --dbc} file. A database that cannot be read stops the
 * command as a bad log does: one line, {@code FILE:LINE: reason}, status 2.
 */
public final class SignalDatabase {
  private SignalDatabase() {}

  public static CanDatabase read(Path file) throws UsageException {
    try {
      return CanDatabase.read(file);
    } catch (DbcFormatException e) {
      throw new UsageException(e.getMessage());
    } catch (NoSuchFileException e) {
      throw new UsageException(file + ": no such file");
    } catch (IOException e) {
      throw new UsageException(file + ": cannot read: " + e.getMessage());
    }
  }
}
