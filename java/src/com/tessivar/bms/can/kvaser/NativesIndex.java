package com.tessivar.bms.can.kvaser;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The natives a jar carries under one resource folder: its {@code SHA256SUMS}, written when the jar
 * was built, one {@code <sha256>  <platform>/<path>} line per file. Only files listed there are
 * ever extracted, and each must match its checksum.
 */
final class NativesIndex {
  static final String INDEX_FILE = "SHA256SUMS";
  // A platform folder, then plain names: nothing that could climb out of the extraction folder.
  private static final Pattern LINE =
      Pattern.compile("([0-9a-f]{64})  ([a-z0-9_]+-[a-z0-9_]+(?:/[A-Za-z0-9_][A-Za-z0-9_.+-]*)+)");

  private final String resourceFolder;
  private final Map<String, String> checksums;

  private NativesIndex(String resourceFolder, Map<String, String> checksums) {
    this.resourceFolder = resourceFolder;
    this.checksums = checksums;
  }

  /** The index under {@code resourceFolder} (ends in '/'), or null when the jar carries none. */
  static NativesIndex read(Class<?> owner, String resourceFolder) {
    InputStream in = owner.getResourceAsStream(resourceFolder + INDEX_FILE);
    if (in == null) return null;
    Map<String, String> checksums = new TreeMap<>();
    try (BufferedReader reader =
             new BufferedReader(new InputStreamReader(in, StandardCharsets.UTF_8))) {
      String line;
      int number = 0;
      while ((line = reader.readLine()) != null) {
        number++;
        if (line.isEmpty()) continue;
        Matcher matcher = LINE.matcher(line);
        if (!matcher.matches()) {
          throw new UnsatisfiedLinkError("VelmoraNatives: line " + number + " of the jar's "
              + resourceFolder + INDEX_FILE + " is malformed; the jar is damaged, get it again");
        }
        checksums.put(matcher.group(2), matcher.group(1));
      }
    } catch (IOException e) {
      UnsatisfiedLinkError error = new UnsatisfiedLinkError(
          "VelmoraNatives: cannot read the jar's " + resourceFolder + INDEX_FILE + ": " + e);
      error.initCause(e);
      throw error;
    }
    return new NativesIndex(resourceFolder, Collections.unmodifiableMap(checksums));
  }

  /** The platform folders carried, sorted. */
  List<String> platforms() {
    TreeSet<String> platforms = new TreeSet<>();
    for (String entry : checksums.keySet()) platforms.add(entry.substring(0, entry.indexOf('/')));
    return new ArrayList<>(platforms);
  }

  /** The entries whose path starts with {@code prefix}, sorted. */
  List<String> entriesUnder(String prefix) {
    List<String> entries = new ArrayList<>();
    for (String entry : checksums.keySet()) {
      if (entry.startsWith(prefix)) entries.add(entry);
    }
    return entries;
  }

  /** The recorded SHA-256 (lower-case hex) of {@code entry}, or null when it is not listed. */
  String checksum(String entry) { return checksums.get(entry); }

  /** The class-path resource name of {@code entry}. */
  String resourceName(String entry) { return resourceFolder + entry; }
}
