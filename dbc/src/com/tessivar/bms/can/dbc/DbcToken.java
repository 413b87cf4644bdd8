package com.tessivar.bms.can.dbc;

/** One token of a DBC file, with where it starts. */
final class DbcToken {
  enum Kind {
    IDENTIFIER,
    NUMBER,
    STRING,
    PUNCTUATION,
    END
  }

  final Kind kind;
  final String text;
  final int line;
  /** Characters before it on its line; 0 means the token opens the line. */
  final int column;
  final int start;
  final int end;

  DbcToken(Kind kind, String text, int line, int column, int start, int end) {
    this.kind = kind;
    this.text = text;
    this.line = line;
    this.column = column;
    this.start = start;
    this.end = end;
  }

  boolean is(String punctuationOrWord) {
    return kind != Kind.STRING && kind != Kind.END && text.equals(punctuationOrWord);
  }

  String describe() {
    switch (kind) {
      case END:
        return "end of file";
      case STRING:
        return "string \"" + text + "\"";
      default:
        return "'" + text + "'";
    }
  }
}
