package com.tessivar.bms.can.tool.log;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Lines read through the 64 KB buffer: every ending, wherever a buffer's edge falls. */
class LogLinesTest {
  @TempDir Path folder;

  @Test
  void readsEveryLineWhereverTheBufferEnds() throws Exception {
    Random random = new Random(7);
    String[] endings = {"\n", "\r\n", "\r"};
    StringBuilder file = new StringBuilder();
    List<String> expected = new ArrayList<>();
    while (file.length() < 300_000) {
      // Never empty: a CR line followed by an empty LF line would read as one CR LF.
      String line = "x".repeat(1 + random.nextInt(random.nextInt(10) == 0 ? 3000 : 40));
      expected.add(line);
      file.append(line).append(endings[random.nextInt(endings.length)]);
    }
    expected.add("last line, no ending");
    file.append("last line, no ending");
    Path log = Files.writeString(folder.resolve("lines.log"), file, StandardCharsets.ISO_8859_1);

    List<String> read = new ArrayList<>();
    try (LogLines lines = LogLines.open(log, log)) {
      for (String line = lines.next(); line != null; line = lines.next()) {
        read.add(line);
        assertEquals(read.size(), lines.number());
      }
      assertNull(lines.next());
    }
    assertEquals(expected.size(), read.size());
    for (int i = 0; i < expected.size(); i++) {
      assertEquals(expected.get(i), read.get(i), "line " + (i + 1));
    }
  }
}
