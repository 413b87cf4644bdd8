package com.tessivar.bms.can.dbc;

import java.math.BigInteger;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.IdentityHashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * Reads DBC text into a {@link CanDatabase}. Sections it does not use are passed over up to their
 * ';'. Every fault is a {@link DbcFormatException} naming the line; nothing is returned half-read.
 */
final class DbcParser {
  /** CANdb++'s placeholder message that holds signals not yet put in any message. */
  private static final long INDEPENDENT_SIGNALS_ID = 0xC0000000L;
  private static final long EXTENDED_FLAG = 0x80000000L;
  private static final BigInteger TWO_TO_64 = BigInteger.ONE.shiftLeft(64);

  private final String file;
  private final String text;
  private List<DbcToken> tokens;
  private int position;

  private final List<String> nodes = new ArrayList<>();
  private final List<CanMessage> messages = new ArrayList<>();
  private final Map<Long, CanMessage> messagesByKey = new HashMap<>();
  private final Map<String, CanMessage> messagesByName = new HashMap<>();
  private final Map<String, Map<Long, String>> valueTables = new LinkedHashMap<>();
  private String comment = "";
  /** The message whose SG_ lines follow; null after any other statement. */
  private CanMessage current;
  private boolean skippingIndependentSignals;

  private final Map<String, List<String>> enumAttributeValues = new HashMap<>();
  private final Map<String, DbcToken> attributeDefaults = new HashMap<>();
  private final Map<CanMessage, DbcToken> cycleTimes = new IdentityHashMap<>();
  private final Map<CanMessage, DbcToken> frameFormats = new IdentityHashMap<>();
  private final Map<CanSignal, DbcToken> startValues = new IdentityHashMap<>();
  private final Map<CanSignal, ExtendedMultiplexing> extendedMultiplexing = new IdentityHashMap<>();

  /** One SG_MUL_VAL_ line: the selecting signal's name and the raw ranges. */
  private static final class ExtendedMultiplexing {
    final String multiplexerName;
    final long[] ranges;
    final int line;

    ExtendedMultiplexing(String multiplexerName, long[] ranges, int line) {
      this.multiplexerName = multiplexerName;
      this.ranges = ranges;
      this.line = line;
    }
  }

  DbcParser(String text, String file) {
    this.text = text;
    this.file = file;
  }

  CanDatabase parse() throws DbcFormatException {
    tokens = DbcLexer.tokenize(text, file);
    while (peek().kind != DbcToken.Kind.END) {
      statement();
    }
    finish();
    return new CanDatabase(nodes, messages, valueTables, comment);
  }

  private void statement() throws DbcFormatException {
    DbcToken keyword = next();
    if (keyword.kind != DbcToken.Kind.IDENTIFIER) {
      throw error(keyword, "expected a keyword, found " + keyword.describe());
    }
    if (!keyword.text.equals("SG_")) {
      current = null;
      skippingIndependentSignals = false;
    }
    switch (keyword.text) {
      case "VERSION":
        expectString("VERSION");
        break;
      case "NS_":
        newSymbols(keyword);
        break;
      case "BS_":
        expect(":", "BS_");
        while (peek().line == keyword.line && peek().kind != DbcToken.Kind.END) {
          next();
        }
        break;
      case "BU_":
        nodeList(keyword);
        break;
      case "VAL_TABLE_":
        valueTable();
        break;
      case "BO_":
        message(keyword);
        break;
      case "SG_":
        signal(keyword);
        break;
      case "BO_TX_BU_":
        extraTransmitters();
        break;
      case "CM_":
        commentStatement();
        break;
      case "BA_DEF_":
        attributeDefinition();
        break;
      case "BA_DEF_DEF_":
        attributeDefault();
        break;
      case "BA_":
        attributeValue();
        break;
      case "VAL_":
        valueDescriptions(keyword);
        break;
      case "SIG_VALTYPE_":
        signalValueType();
        break;
      case "SG_MUL_VAL_":
        extendedMultiplexingStatement();
        break;
      default:
        skipStatement(keyword);
        break;
    }
  }

  // --- sections -----------------------------------------------------------------------------

  /** NS_'s indented keyword list names the sections a file may hold; they are not statements. */
  private void newSymbols(DbcToken keyword) throws DbcFormatException {
    expect(":", "NS_");
    while (peek().kind == DbcToken.Kind.IDENTIFIER
        && (peek().line == keyword.line || peek().column > 0)) {
      next();
    }
  }

  private void nodeList(DbcToken keyword) throws DbcFormatException {
    expect(":", "BU_");
    while (peek().kind == DbcToken.Kind.IDENTIFIER
        && (peek().line == keyword.line || peek().column > 0)) {
      DbcToken node = next();
      if (nodes.contains(node.text)) {
        throw error(node, "node " + node.text + " is listed twice in BU_");
      }
      nodes.add(node.text);
    }
  }

  private void valueTable() throws DbcFormatException {
    DbcToken name = expectIdentifier("VAL_TABLE_ name");
    if (valueTables.containsKey(name.text)) {
      throw error(name, "value table " + name.text + " is defined twice");
    }
    valueTables.put(name.text, labels("VAL_TABLE_ " + name.text));
  }

  private void message(DbcToken keyword) throws DbcFormatException {
    DbcToken idToken = expectNumber("BO_ identifier");
    long dbcId = unsignedInteger(idToken, "BO_ identifier", 0xFFFFFFFFL);
    DbcToken name = expectIdentifier("BO_ message name");
    expect(":", "BO_ " + name.text);
    DbcToken lengthToken = expectNumber("BO_ " + name.text + " length");
    long length = unsignedInteger(lengthToken, "length of message " + name.text, Long.MAX_VALUE);
    DbcToken transmitter = expectIdentifier("BO_ " + name.text + " transmitter");
    if (dbcId == INDEPENDENT_SIGNALS_ID) {
      skippingIndependentSignals = true;
      return;
    }
    if (length > 64) {
      throw error(lengthToken, "message " + name.text + " has length " + length
          + "; a CAN frame holds at most 64 bytes");
    }
    boolean extended = (dbcId & EXTENDED_FLAG) != 0;
    int id = (int) (dbcId & ~EXTENDED_FLAG);
    if (extended ? id > 0x1FFFFFFF : id > 0x7FF) {
      throw error(idToken, "message " + name.text + " has identifier " + idToken.text + ", too large"
          + " for " + (extended ? "an extended (29-bit)" : "a standard (11-bit; set bit 31 for"
          + " extended)") + " frame");
    }
    CanMessage message = new CanMessage(id, extended, name.text, (int) length, transmitter.text,
        keyword.line);
    CanMessage sameId = messagesByKey.get(dbcId);
    if (sameId != null) {
      throw error(idToken, "message " + name.text + " has identifier " + idToken.text
          + ", already used by " + sameId.name + " at line " + sameId.line);
    }
    CanMessage sameName = messagesByName.get(name.text);
    if (sameName != null) {
      throw error(name, "message name " + name.text + " is already used at line " + sameName.line);
    }
    messages.add(message);
    messagesByKey.put(dbcId, message);
    messagesByName.put(name.text, message);
    current = message;
  }

  private void signal(DbcToken keyword) throws DbcFormatException {
    DbcToken name = expectIdentifier("SG_ signal name");
    boolean multiplexerSwitch = false;
    long multiplexerValue = -1;
    if (peek().kind == DbcToken.Kind.IDENTIFIER) {
      DbcToken indicator = next();
      String mark = indicator.text;
      if (mark.equals("M")) {
        multiplexerSwitch = true;
      } else if (mark.matches("m[0-9]{1,18}M?")) {
        multiplexerSwitch = mark.endsWith("M");
        multiplexerValue = Long.parseLong(mark.substring(1, mark.length() - (multiplexerSwitch ? 1 : 0)));
      } else {
        throw error(indicator, "signal " + name.text + ": '" + mark
            + "' is not a multiplexer indicator (M, mN or mNM)");
      }
    }
    String what = "signal " + name.text;
    expect(":", what);
    DbcToken startToken = expectNumber(what + " start bit");
    long startBit = unsignedInteger(startToken, what + " start bit", Long.MAX_VALUE);
    expect("|", what);
    DbcToken lengthToken = expectNumber(what + " length");
    long length = unsignedInteger(lengthToken, what + " length", Long.MAX_VALUE);
    expect("@", what);
    DbcToken orderToken = expectNumber(what + " byte order");
    ByteOrder order;
    if (orderToken.text.equals("1")) {
      order = ByteOrder.INTEL;
    } else if (orderToken.text.equals("0")) {
      order = ByteOrder.MOTOROLA;
    } else {
      throw error(orderToken, what + ": byte order must be @0 (Motorola) or @1 (Intel), not @"
          + orderToken.text);
    }
    DbcToken signToken = next();
    boolean signed;
    if (signToken.is("+")) {
      signed = false;
    } else if (signToken.is("-")) {
      signed = true;
    } else {
      throw error(signToken, what + ": expected '+' (unsigned) or '-' (signed) after the byte order,"
          + " found " + signToken.describe());
    }
    expect("(", what);
    DbcToken factorToken = expectNumber(what + " factor");
    double factor = finiteNumber(factorToken, what + " factor");
    expect(",", what);
    DbcToken offsetToken = expectNumber(what + " offset");
    double offset = finiteNumber(offsetToken, what + " offset");
    expect(")", what);
    expect("[", what);
    double minimum = finiteNumber(expectNumber(what + " minimum"), what + " minimum");
    expect("|", what);
    double maximum = finiteNumber(expectNumber(what + " maximum"), what + " maximum");
    expect("]", what);
    // Writers that scale the raw range by a negative factor put the bounds the wrong way round
    // (canmatrix does); taken literally no value would fit, so the range is between the two.
    if (minimum > maximum) {
      double lower = maximum;
      maximum = minimum;
      minimum = lower;
    }
    String unit = expectString(what + " unit").text;
    List<String> receivers = new ArrayList<>();
    receivers.add(expectIdentifier(what + " receiver").text);
    while (peek().is(",") || (peek().kind == DbcToken.Kind.IDENTIFIER
        && peek().line == keyword.line && !peek().text.equals("SG_"))) {
      if (peek().is(",")) {
        next();
      }
      receivers.add(expectIdentifier(what + " receiver").text);
    }
    if (skippingIndependentSignals) {
      return;
    }
    if (current == null) {
      throw error(keyword, "SG_ " + name.text + " does not follow a BO_ message");
    }
    if (length < 1 || length > 64) {
      throw error(lengthToken, what + " has " + length + " bits; a signal has 1 to 64");
    }
    if (startBit >= 64 * 8) {
      throw error(startToken, what + " starts at bit " + startBit + ", past a 64-byte frame");
    }
    CanSignal signal = new CanSignal(name.text, (int) startBit, (int) length, order, signed, factor,
        offset, DecimalScaling.of(factorToken.text, offsetToken.text), minimum, maximum, unit, receivers, multiplexerSwitch, multiplexerValue,
        keyword.line);
    if (signal.endByte > current.length) {
      throw error(startToken, what + " (" + (order == ByteOrder.INTEL ? "Intel" : "Motorola")
          + ", start bit " + startBit + ", " + length + " bits) needs " + signal.endByte
          + " bytes; message " + current.name + " has " + current.length);
    }
    CanSignal sameName = current.signal(name.text);
    if (sameName != null) {
      throw error(name, "message " + current.name + " already has a signal " + name.text
          + " (line " + sameName.line + ")");
    }
    signal.index = current.signals.size();
    current.signals.add(signal);
  }

  private void extraTransmitters() throws DbcFormatException {
    CanMessage message = messageFor(expectNumber("BO_TX_BU_ identifier"));
    expect(":", "BO_TX_BU_");
    List<String> senders = new ArrayList<>();
    senders.add(expectIdentifier("BO_TX_BU_ node").text);
    while (!peek().is(";")) {
      if (peek().is(",")) {
        next();
      }
      senders.add(expectIdentifier("BO_TX_BU_ node").text);
    }
    expect(";", "BO_TX_BU_");
    if (message != null) {
      for (String sender : senders) {
        if (!message.isSentBy(sender)) {
          message.extraTransmitters.add(sender);
        }
      }
    }
  }

  private void commentStatement() throws DbcFormatException {
    DbcToken first = next();
    if (first.kind == DbcToken.Kind.STRING) {
      comment = first.text;
    } else if (first.is("BU_") || first.is("EV_")) {
      expectIdentifier("CM_ " + first.text + " name");
      expectString("CM_ " + first.text + " text");
    } else if (first.is("BO_")) {
      CanMessage message = messageFor(expectNumber("CM_ BO_ identifier"));
      String value = expectString("CM_ BO_ text").text;
      if (message != null) {
        message.comment = value;
      }
    } else if (first.is("SG_")) {
      CanSignal signal = signalFor("CM_ SG_");
      String value = expectString("CM_ SG_ text").text;
      if (signal != null) {
        signal.comment = value;
      }
    } else {
      throw error(first, "CM_ must be followed by a string, BU_, BO_, SG_ or EV_, not "
          + first.describe());
    }
    expect(";", "CM_");
  }

  private void attributeDefinition() throws DbcFormatException {
    if (peek().kind == DbcToken.Kind.IDENTIFIER) {
      DbcToken objectType = next();
      if (!objectType.is("BU_") && !objectType.is("BO_") && !objectType.is("SG_")
          && !objectType.is("EV_")) {
        throw error(objectType, "BA_DEF_ object type must be BU_, BO_, SG_ or EV_, not "
            + objectType.describe());
      }
    }
    String name = expectString("BA_DEF_ attribute name").text;
    DbcToken type = expectIdentifier("BA_DEF_ " + name + " type");
    switch (type.text) {
      case "INT":
      case "HEX":
      case "FLOAT":
        expectNumber("BA_DEF_ " + name + " minimum");
        expectNumber("BA_DEF_ " + name + " maximum");
        break;
      case "STRING":
        break;
      case "ENUM":
        List<String> values = new ArrayList<>();
        if (peek().kind == DbcToken.Kind.STRING) {
          values.add(next().text);
          while (peek().is(",")) {
            next();
            values.add(expectString("BA_DEF_ " + name + " value").text);
          }
        }
        enumAttributeValues.put(name, values);
        break;
      default:
        throw error(type, "BA_DEF_ " + name + ": type must be INT, HEX, FLOAT, STRING or ENUM, not "
            + type.describe());
    }
    expect(";", "BA_DEF_ " + name);
  }

  private void attributeDefault() throws DbcFormatException {
    String name = expectString("BA_DEF_DEF_ attribute name").text;
    DbcToken value = next();
    if (value.kind != DbcToken.Kind.NUMBER && value.kind != DbcToken.Kind.STRING) {
      throw error(value, "BA_DEF_DEF_ " + name + ": expected a number or a string, found "
          + value.describe());
    }
    attributeDefaults.put(name, value);
    expect(";", "BA_DEF_DEF_ " + name);
  }

  private void attributeValue() throws DbcFormatException {
    String name = expectString("BA_ attribute name").text;
    CanMessage message = null;
    CanSignal signal = null;
    if (peek().is("BU_") || peek().is("EV_")) {
      DbcToken objectType = next();
      expectIdentifier("BA_ " + name + " " + objectType.text + " name");
    } else if (peek().is("BO_")) {
      next();
      message = messageFor(expectNumber("BA_ " + name + " BO_ identifier"));
    } else if (peek().is("SG_")) {
      next();
      signal = signalFor("BA_ " + name + " SG_");
    }
    DbcToken value = next();
    if (value.kind != DbcToken.Kind.NUMBER && value.kind != DbcToken.Kind.STRING) {
      throw error(value, "BA_ " + name + ": expected a number or a string, found " + value.describe());
    }
    expect(";", "BA_ " + name);
    if (message != null && name.equals("GenMsgCycleTime")) {
      cycleTimes.put(message, value);
    } else if (message != null && name.equals("VFrameFormat")) {
      frameFormats.put(message, value);
    } else if (signal != null && name.equals("GenSigStartValue")) {
      startValues.put(signal, value);
    }
  }

  private void valueDescriptions(DbcToken keyword) throws DbcFormatException {
    if (peek().kind != DbcToken.Kind.NUMBER) {
      // The value descriptions of an environment variable: nothing here uses them.
      skipStatement(keyword);
      return;
    }
    CanSignal signal = signalFor("VAL_");
    Map<Long, String> labels = labels("VAL_");
    if (signal != null) {
      signal.valueLabels.putAll(labels);
    }
  }

  private void signalValueType() throws DbcFormatException {
    CanSignal signal = signalFor("SIG_VALTYPE_");
    if (peek().is(":")) {
      next();
    }
    DbcToken type = expectNumber("SIG_VALTYPE_ type");
    expect(";", "SIG_VALTYPE_");
    if (signal == null) {
      return;
    }
    switch (type.text) {
      case "0":
        signal.valueType = SignalValueType.INTEGER;
        break;
      case "1":
        requireLength(signal, 32, type, "float");
        signal.valueType = SignalValueType.FLOAT;
        break;
      case "2":
        requireLength(signal, 64, type, "double");
        signal.valueType = SignalValueType.DOUBLE;
        break;
      default:
        throw error(type, "SIG_VALTYPE_ of signal " + signal.name + " must be 0, 1 (float) or 2"
            + " (double), not " + type.text);
    }
  }

  private void requireLength(CanSignal signal, int bits, DbcToken at, String type)
      throws DbcFormatException {
    if (signal.length != bits) {
      throw error(at, "signal " + signal.name + " is declared " + type + " but has " + signal.length
          + " bits, not " + bits);
    }
  }

  private void extendedMultiplexingStatement() throws DbcFormatException {
    DbcToken first = peek();
    CanSignal signal = signalFor("SG_MUL_VAL_");
    String multiplexerName = expectIdentifier("SG_MUL_VAL_ multiplexer name").text;
    List<Long> ranges = new ArrayList<>();
    while (!peek().is(";")) {
      DbcToken lowToken = expectNumber("SG_MUL_VAL_ range");
      long low = unsignedInteger(lowToken, "SG_MUL_VAL_ range", Long.MAX_VALUE);
      long high;
      DbcToken after = peek();
      if (after.is("-")) {
        next();
        high = unsignedInteger(expectNumber("SG_MUL_VAL_ range end"), "SG_MUL_VAL_ range end",
            Long.MAX_VALUE);
      } else if (after.kind == DbcToken.Kind.NUMBER && after.text.startsWith("-")
          && after.start == lowToken.end) {
        // "3-5" reads as the numbers 3 and -5.
        next();
        high = unsignedInteger(after, after.text.substring(1), "SG_MUL_VAL_ range end", Long.MAX_VALUE);
      } else {
        throw error(after, "SG_MUL_VAL_: expected a range LOW-HIGH, found " + after.describe());
      }
      if (high < low) {
        throw error(lowToken, "SG_MUL_VAL_: range " + low + "-" + high + " is empty");
      }
      ranges.add(low);
      ranges.add(high);
      if (peek().is(",")) {
        next();
      }
    }
    expect(";", "SG_MUL_VAL_");
    if (signal == null) {
      return;
    }
    if (ranges.isEmpty()) {
      throw error(first, "SG_MUL_VAL_ of signal " + signal.name + " gives no range");
    }
    ExtendedMultiplexing known = extendedMultiplexing.get(signal);
    long[] all = new long[ranges.size() + (known == null ? 0 : known.ranges.length)];
    int at = 0;
    if (known != null) {
      if (!known.multiplexerName.equals(multiplexerName)) {
        throw error(first, "signal " + signal.name + " is selected by " + known.multiplexerName
            + " at line " + known.line + " and by " + multiplexerName + " here");
      }
      System.arraycopy(known.ranges, 0, all, 0, known.ranges.length);
      at = known.ranges.length;
    }
    for (Long value : ranges) {
      all[at++] = value;
    }
    extendedMultiplexing.put(signal, new ExtendedMultiplexing(multiplexerName, all, first.line));
  }

  /** Passes over a section this library does not use, up to its ';'. */
  private void skipStatement(DbcToken keyword) throws DbcFormatException {
    while (!peek().is(";")) {
      if (peek().kind == DbcToken.Kind.END) {
        throw error(keyword, keyword.text + " is not ended by ';'");
      }
      next();
    }
    next();
  }

  // --- after the last line: what needs the whole file --------------------------------------

  private void finish() throws DbcFormatException {
    for (CanMessage message : messages) {
      resolveMultiplexing(message);
      message.sortForDecoding();
      DbcToken cycleTime = cycleTimes.containsKey(message) ? cycleTimes.get(message)
          : attributeDefaults.get("GenMsgCycleTime");
      if (cycleTime != null) {
        long millis = wholeNumber(cycleTime, "GenMsgCycleTime of message " + message.name);
        if (millis < 0 || millis > Integer.MAX_VALUE) {
          throw error(cycleTime, "GenMsgCycleTime of message " + message.name + " is " + millis
              + " ms; it must be 0 or more");
        }
        message.cycleTimeMillis = millis == 0 ? -1 : (int) millis;
      }
      DbcToken frameFormat = frameFormats.containsKey(message) ? frameFormats.get(message)
          : attributeDefaults.get("VFrameFormat");
      if (frameFormat != null) {
        String format = enumText(frameFormat, "VFrameFormat");
        message.j1939 = message.extended && format.equals("J1939PG");
      }
      for (CanSignal signal : message.signals) {
        DbcToken startValue = startValues.containsKey(signal) ? startValues.get(signal)
            : attributeDefaults.get("GenSigStartValue");
        if (startValue != null) {
          signal.startValueRaw = rawStartValue(startValue, signal);
        }
      }
    }
  }

  private void resolveMultiplexing(CanMessage message) throws DbcFormatException {
    CanSignal simpleSwitch = null;
    int simpleSwitches = 0;
    for (CanSignal signal : message.signals) {
      if (signal.multiplexerSwitch && signal.multiplexerValue < 0) {
        simpleSwitch = signal;
        simpleSwitches++;
      }
    }
    for (CanSignal signal : message.signals) {
      ExtendedMultiplexing extended = extendedMultiplexing.get(signal);
      if (extended != null) {
        CanSignal multiplexer = message.signal(extended.multiplexerName);
        if (multiplexer == null) {
          throw new DbcFormatException(file, extended.line, "SG_MUL_VAL_: message " + message.name
              + " has no signal " + extended.multiplexerName);
        }
        if (!multiplexer.multiplexerSwitch || multiplexer == signal) {
          throw new DbcFormatException(file, extended.line, "SG_MUL_VAL_: signal "
              + multiplexer.name + " of message " + message.name + " is not a multiplexer switch"
              + (multiplexer == signal ? " of " + signal.name : " (M or mNM)"));
        }
        signal.multiplexer = multiplexer;
        signal.multiplexerRanges = extended.ranges;
      } else if (signal.multiplexerValue >= 0) {
        if (simpleSwitches != 1) {
          throw new DbcFormatException(file, signal.line, "signal " + signal.name + " of message "
              + message.name + " is multiplexed (m" + signal.multiplexerValue + ") but the message"
              + (simpleSwitches == 0 ? " has no multiplexer switch (M)"
                  : " has " + simpleSwitches + " switches (M) and no SG_MUL_VAL_ says which"));
        }
        signal.multiplexer = simpleSwitch;
        signal.multiplexerRanges = new long[] {signal.multiplexerValue, signal.multiplexerValue};
      }
    }
    for (CanSignal signal : message.signals) {
      if (signal.multiplexerSwitch && signal.valueType != SignalValueType.INTEGER) {
        throw new DbcFormatException(file, signal.line, "multiplexer switch " + signal.name
            + " of message " + message.name + " must be an integer, not " + signal.valueType);
      }
      int steps = 0;
      for (CanSignal at = signal.multiplexer; at != null; at = at.multiplexer) {
        if (++steps > message.signals.size()) {
          throw new DbcFormatException(file, signal.line, "signal " + signal.name + " of message "
              + message.name + " is in a loop of multiplexers that select each other");
        }
      }
    }
  }

  private long rawStartValue(DbcToken value, CanSignal signal) throws DbcFormatException {
    String what = "GenSigStartValue of signal " + signal.name;
    if (value.kind != DbcToken.Kind.NUMBER) {
      throw error(value, what + " must be a number, not " + value.describe());
    }
    if (isInteger(value.text)) {
      return integer(value, value.text, what, true);
    }
    double number = Double.parseDouble(value.text);
    if (Double.isNaN(number) || Math.abs(number) >= 9.2e18) {
      throw error(value, what + " " + value.text + " is too large");
    }
    return Math.round(number);
  }

  private String enumText(DbcToken value, String attribute) throws DbcFormatException {
    if (value.kind == DbcToken.Kind.STRING) {
      return value.text;
    }
    List<String> values = enumAttributeValues.get(attribute);
    if (values == null) {
      return "";
    }
    long index = wholeNumber(value, attribute);
    if (index < 0 || index >= values.size()) {
      throw error(value, attribute + " " + value.text + " is not one of its " + values.size()
          + " values");
    }
    return values.get((int) index);
  }

  // --- references -----------------------------------------------------------------------------

  /** The message of a BO_ identifier in a later section; null for CANdb++'s placeholder message. */
  private CanMessage messageFor(DbcToken idToken) throws DbcFormatException {
    long dbcId = unsignedInteger(idToken, "message identifier", 0xFFFFFFFFL);
    if (dbcId == INDEPENDENT_SIGNALS_ID) {
      return null;
    }
    CanMessage message = messagesByKey.get(dbcId);
    if (message == null) {
      throw error(idToken, "no message has identifier " + idToken.text);
    }
    return message;
  }

  /** Reads "identifier signal" and finds the signal; null inside the placeholder message. */
  private CanSignal signalFor(String what) throws DbcFormatException {
    CanMessage message = messageFor(expectNumber(what + " message identifier"));
    DbcToken name = expectIdentifier(what + " signal name");
    if (message == null) {
      return null;
    }
    CanSignal signal = message.signal(name.text);
    if (signal == null) {
      throw error(name, "message " + message.name + " has no signal " + name.text);
    }
    return signal;
  }

  private Map<Long, String> labels(String what) throws DbcFormatException {
    Map<Long, String> labels = new TreeMap<>();
    while (!peek().is(";")) {
      DbcToken value = expectNumber(what + " value");
      long raw = integer(value, value.text, what + " value", true);
      labels.put(raw, expectString(what + " label").text);
    }
    next();
    return labels;
  }

  // --- tokens --------------------------------------------------------------------------------

  private DbcToken peek() {
    return tokens.get(position);
  }

  private DbcToken next() {
    DbcToken token = tokens.get(position);
    if (token.kind != DbcToken.Kind.END) {
      position++;
    }
    return token;
  }

  private void expect(String punctuation, String what) throws DbcFormatException {
    DbcToken token = next();
    if (token.kind != DbcToken.Kind.PUNCTUATION || !token.text.equals(punctuation)) {
      throw error(token, what + ": expected '" + punctuation + "', found " + token.describe());
    }
  }

  private DbcToken expectIdentifier(String what) throws DbcFormatException {
    return expectKind(DbcToken.Kind.IDENTIFIER, what, "a name");
  }

  private DbcToken expectNumber(String what) throws DbcFormatException {
    return expectKind(DbcToken.Kind.NUMBER, what, "a number");
  }

  private DbcToken expectString(String what) throws DbcFormatException {
    return expectKind(DbcToken.Kind.STRING, what, "a string");
  }

  private DbcToken expectKind(DbcToken.Kind kind, String what, String expected)
      throws DbcFormatException {
    DbcToken token = next();
    if (token.kind != kind) {
      throw error(token, what + ": expected " + expected + ", found " + token.describe());
    }
    return token;
  }

  private static boolean isInteger(String number) {
    return number.matches("[-+]?[0-9]+");
  }

  private long unsignedInteger(DbcToken token, String what, long maximum) throws DbcFormatException {
    return unsignedInteger(token, token.text, what, maximum);
  }

  private long unsignedInteger(DbcToken token, String digits, String what, long maximum)
      throws DbcFormatException {
    if (!digits.matches("\\+?[0-9]+")) {
      throw error(token, what + " must be a whole number of 0 or more, not " + token.text);
    }
    BigInteger value = new BigInteger(digits.startsWith("+") ? digits.substring(1) : digits);
    if (value.compareTo(BigInteger.valueOf(maximum)) > 0) {
      throw error(token, what + " " + digits + " is too large (at most " + maximum + ")");
    }
    return value.longValue();
  }

  /** A whole number, signed or (when allowed) unsigned 64-bit, as a long's bits. */
  private long integer(DbcToken token, String digits, String what, boolean allowUnsigned64)
      throws DbcFormatException {
    if (!isInteger(digits)) {
      throw error(token, what + " must be a whole number, not " + digits);
    }
    BigInteger value = new BigInteger(digits.startsWith("+") ? digits.substring(1) : digits);
    if (value.bitLength() <= 63) {
      return value.longValue();
    }
    if (allowUnsigned64 && value.signum() > 0 && value.compareTo(TWO_TO_64) < 0) {
      return value.longValue();
    }
    throw error(token, what + " " + digits + " does not fit 64 bits");
  }

  private long wholeNumber(DbcToken token, String what) throws DbcFormatException {
    if (token.kind != DbcToken.Kind.NUMBER) {
      throw error(token, what + " must be a number, not " + token.describe());
    }
    if (isInteger(token.text)) {
      return integer(token, token.text, what, false);
    }
    double number = parseDouble(token, what);
    if (number != Math.rint(number) || Math.abs(number) > 9.0e18) {
      throw error(token, what + " must be a whole number, not " + token.text);
    }
    return (long) number;
  }

  private double finiteNumber(DbcToken token, String what) throws DbcFormatException {
    double number = parseDouble(token, what);
    if (Double.isInfinite(number) || Double.isNaN(number)) {
      throw error(token, what + " " + token.text + " is too large");
    }
    return number;
  }

  private double parseDouble(DbcToken token, String what) throws DbcFormatException {
    try {
      return Double.parseDouble(token.text);
    } catch (NumberFormatException e) {
      throw error(token, what + " '" + token.text + "' is not a number");
    }
  }

  private DbcFormatException error(DbcToken at, String reason) {
    return new DbcFormatException(file, at.line, reason);
  }
}
