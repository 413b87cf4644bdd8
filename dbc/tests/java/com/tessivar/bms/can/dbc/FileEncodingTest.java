package com.tessivar.bms.can.dbc;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Files as Windows tools write them (Windows-1252, CR LF) and as others do (UTF-8, maybe a BOM). */
class FileEncodingTest {
  private static final String TEXT = "BO_ 1 M: 8 N\n"
      + " SG_ T : 0|8@1- (1,0) [-40|125] \"°C\" N\n"
      + "CM_ SG_ 1 T \"Température –\n€\";\n";

  @Test
  void readsWindows1252AndUtf8Files(@TempDir Path folder) throws IOException, DbcFormatException {
    // Windows tools also end lines with CR LF.
    byte[] windows = TEXT.replace("\n", "\r\n").getBytes(Charset.forName("windows-1252"));
    byte[] utf8 = TEXT.getBytes(StandardCharsets.UTF_8);
    byte[] utf8WithBom = ("\ufeff" + TEXT).getBytes(StandardCharsets.UTF_8);
    for (byte[] bytes : new byte[][] {windows, utf8, utf8WithBom}) {
      Path file = folder.resolve("bms.dbc");
      Files.write(file, bytes);
      CanSignal signal = CanDatabase.read(file).message("M").signal("T");
      assertEquals("°C", signal.unit());
      assertEquals("Température –\n€", signal.comment());
    }
  }

  @Test
  void namesThePathItWasGivenInErrors(@TempDir Path folder) throws IOException {
    Path file = folder.resolve("broken.dbc");
    Files.write(file, "BO_ 1 M: 8 N\n\n SG_ T : 0|8@1- (1,0) [-40|125] \"°C\"\n".getBytes(
        Charset.forName("windows-1252")));
    DbcFormatException error = assertThrows(DbcFormatException.class, () -> CanDatabase.read(file));
    assertEquals(file + ":3: signal T receiver: expected a name, found end of file",
        error.getMessage());
    assertEquals(file.toString(), error.file());
    assertEquals(3, error.line());
  }
}
