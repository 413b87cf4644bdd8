package com.tessivar.bms.can.dbc;

import java.util.ArrayList;
import java.util.List;

/** Splits DBC text into tokens. Strings may span lines, as comments in real files do. */
final class DbcLexer {
  private final String text;
  private final String file;
  private int position;
  private int line = 1;
  private int lineStart;

  private DbcLexer(String text, String file) {
    this.text = text;
    this.file = file;
  }

  static List<DbcToken> tokenize(String text, String file) throws DbcFormatException {
    DbcLexer lexer = new DbcLexer(text, file);
    List<DbcToken> tokens = new ArrayList<>();
    DbcToken token;
    do {
      token = lexer.next();
      tokens.add(token);
    } while (token.kind != DbcToken.Kind.END);
    return tokens;
  }

  private DbcToken next() throws DbcFormatException {
    int lastTokenLine = line;
    skipSpaceAndComments();
    int start = position;
    int startLine = line;
    int column = start - lineStart;
    if (position >= text.length()) {
      // A statement cut short by the end of the file is reported on its own last line, not on the
      // empty line after the final line break.
      return new DbcToken(DbcToken.Kind.END, "", lastTokenLine, column, start, start);
    }
    char c = text.charAt(position);
    if (c == '"') {
      return string(start, startLine, column);
    }
    if (isWordStart(c)) {
      while (position < text.length() && isWordPart(text.charAt(position))) {
        position++;
      }
      return token(DbcToken.Kind.IDENTIFIER, start, startLine, column);
    }
    if (isDigit(c) || ((c == '-' || c == '+' || c == '.') && startsNumberAt(position))) {
      number();
      return token(DbcToken.Kind.NUMBER, start, startLine, column);
    }
    if (":;|@+-[](),".indexOf(c) >= 0) {
      position++;
      return token(DbcToken.Kind.PUNCTUATION, start, startLine, column);
    }
    throw new DbcFormatException(file, line, "unexpected character " + printable(c));
  }

  private DbcToken token(DbcToken.Kind kind, int start, int startLine, int column) {
    return new DbcToken(kind, text.substring(start, position), startLine, column, start, position);
  }

  private DbcToken string(int start, int startLine, int column) throws DbcFormatException {
    StringBuilder value = new StringBuilder();
    position++;
    while (true) {
      if (position >= text.length()) {
        throw new DbcFormatException(file, startLine, "string not closed by '\"'");
      }
      char c = text.charAt(position++);
      if (c == '"') {
        break;
      }
      if (c == '\\' && position < text.length()
          && (text.charAt(position) == '"' || text.charAt(position) == '\\')) {
        value.append(text.charAt(position++));
        continue;
      }
      if (c == '\r' && position < text.length() && text.charAt(position) == '\n') {
        continue; // a Windows line break inside a string reads as '\n'
      }
      if (c == '\n') {
        newLine();
      }
      value.append(c);
    }
    return new DbcToken(DbcToken.Kind.STRING, value.toString(), startLine, column, start, position);
  }

  private void number() {
    if (text.charAt(position) == '-' || text.charAt(position) == '+') {
      position++;
    }
    while (position < text.length()) {
      char c = text.charAt(position);
      if (isDigit(c) || c == '.') {
        position++;
      } else if ((c == 'e' || c == 'E') && position + 1 < text.length()) {
        char after = text.charAt(position + 1);
        boolean signed = (after == '-' || after == '+') && position + 2 < text.length()
            && isDigit(text.charAt(position + 2));
        if (!isDigit(after) && !signed) {
          break;
        }
        position += signed ? 3 : 2;
      } else {
        break;
      }
    }
  }

  private boolean startsNumberAt(int at) {
    int i = at;
    if (text.charAt(i) == '-' || text.charAt(i) == '+') {
      i++;
    }
    if (i < text.length() && text.charAt(i) == '.') {
      i++;
    }
    return i < text.length() && isDigit(text.charAt(i));
  }

  private void skipSpaceAndComments() {
    while (position < text.length()) {
      char c = text.charAt(position);
      if (c == '\n') {
        position++;
        newLine();
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\u000b' || c == '\ufeff') {
        position++;
      } else if (c == '/' && position + 1 < text.length() && text.charAt(position + 1) == '/') {
        while (position < text.length() && text.charAt(position) != '\n') {
          position++;
        }
      } else {
        return;
      }
    }
  }

  private void newLine() {
    line++;
    lineStart = position;
  }

  private static boolean isWordStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }

  private static boolean isWordPart(char c) {
    return isWordStart(c) || isDigit(c);
  }

  private static boolean isDigit(char c) {
    return c >= '0' && c <= '9';
  }

  private static String printable(char c) {
    if (c >= 0x20 && c < 0x7f) {
      return "'" + c + "'";
    }
    return String.format("U+%04X", (int) c);
  }
}
