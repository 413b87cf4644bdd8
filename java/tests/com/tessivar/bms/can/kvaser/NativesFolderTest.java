package com.tessivar.bms.can.kvaser;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The folder the natives jar extracts into: made anew in velmora.natives.dir for every load, with an
 * unpredictable name and owner-only permissions, so no other user can read, replace or plant a file
 * in it between extraction and load.
 */
class NativesFolderTest {
  @TempDir Path parent;

  @BeforeEach
  void extractIntoTemporaryFolder() {
    System.setProperty(VelmoraNatives.NATIVES_DIR_PROPERTY, parent.toString());
  }

  @AfterEach
  void forgetFolder() {
    System.clearProperty(VelmoraNatives.NATIVES_DIR_PROPERTY);
  }

  @Test
  void isNewPrivateAndUnpredictable() throws Exception {
    Path first = NativesFolder.create(NativePlatform.current());
    Path second = NativesFolder.create(NativePlatform.current());

    assertEquals(parent, first.getParent());
    assertNotEquals(first, second);
    for (Path folder : new Path[] {first, second}) {
      String name = folder.getFileName().toString();
      assertTrue(name.matches("velmora-natives-[0-9]{6,}"), name);
      assertEquals(
          "rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(folder)));
    }
  }

  @Test
  void isRemovedWithItsFiles() throws Exception {
    Path folder = NativesFolder.create(NativePlatform.current());
    Files.createDirectories(folder.resolve("virtual"));
    Files.write(folder.resolve("virtual/libcanlib.so.1"), new byte[] {1});

    NativesFolder.discard(folder);

    assertTrue(Files.notExists(folder));
  }
}
