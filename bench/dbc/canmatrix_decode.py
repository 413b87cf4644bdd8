#!/usr/bin/env python3
"""velmora-can decode's work done with canmatrix, the yardstick of bench/dbc-decode.sh.

Reads a candump log, picks each frame's message as velmora-dbc does (exact identifier, else for an
extended frame the J1939 message of its PGN), decodes it with canmatrix's Frame.decode and writes
the CSV that `velmora-can decode` writes: the header
time,channel,id,message,signal,raw,value,unit,label, RFC 4180 quoting by Python's csv module, CR
LF line ends, UTF-8; value in the shortest plain decimal that reads back as the same double; label
the value-table text or empty. Frames the database does not know are skipped and counted on
stderr.

canmatrix's own CanMatrix.decode is not used: in 0.9.5 it decodes no standard frame once the
database holds a J1939 message, and its PGN lookup matches any extended frame.

Run it with Debian's /usr/bin/python3, which imports python3-canmatrix.
Usage: canmatrix_decode.py DBC LOG > CSV
"""
import csv
import decimal
import sys

import canmatrix.formats

HEADER = ["time", "channel", "id", "message", "signal", "raw", "value", "unit", "label"]


def pgn_of(identifier):
    """J1939 PGN: data page, PDU format and PDU specific; below PF 240 without the destination."""
    pgn = (identifier >> 8) & 0x3FFFF
    if ((pgn >> 8) & 0xFF) < 240:
        pgn &= ~0xFF
    return pgn


class MessageFinder:
    """A frame's message by exact identifier, else (extended) by J1939 PGN; answers are kept."""

    def __init__(self, matrix):
        self.by_identifier = {}
        self.by_pgn = {}
        for frame in matrix.frames:
            arbitration = frame.arbitration_id
            self.by_identifier[(arbitration.id, bool(arbitration.extended))] = frame
            if frame.is_j1939 and arbitration.extended:
                self.by_pgn.setdefault(pgn_of(arbitration.id), frame)
        self.found = {}

    def find(self, identifier, extended):
        key = (identifier, extended)
        if key not in self.found:
            frame = self.by_identifier.get(key)
            if frame is None and extended:
                frame = self.by_pgn.get(pgn_of(identifier))
            self.found[key] = frame
        return self.found[key]


def plain_decimal(value):
    """The shortest text that reads back as the same double, never an exponent; 0 for -0.0."""
    number = float(value)
    if number != number:
        return "NaN"
    if number in (float("inf"), float("-inf")):
        return "Infinity" if number > 0 else "-Infinity"
    if number == 0:
        return "0"
    # repr gives the shortest digits that read back; Decimal writes them without an exponent.
    return format(decimal.Decimal(repr(number)).normalize(), "f")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: canmatrix_decode.py DBC LOG > CSV")
    dbc_path, log_path = sys.argv[1:]
    matrix = canmatrix.formats.loadp_flat(dbc_path, dbcImportEncoding="cp1252")
    finder = MessageFinder(matrix)
    out = open(sys.stdout.fileno(), "w", encoding="utf-8", newline="", closefd=False,
               buffering=64 * 1024)
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(HEADER)
    unknown = 0
    with open(log_path, encoding="utf-8") as log:
        for line_number, line in enumerate(log, 1):
            fields = line.split()
            if not fields:
                continue
            try:
                stamp, channel, frame_text = fields[:3]
                identifier_text, data_text = frame_text.split("#", 1)
                data = bytearray.fromhex(data_text)
                identifier = int(identifier_text, 16)
            except ValueError as error:
                sys.exit(f"{log_path}:{line_number}: not a candump frame line ({error})")
            extended = len(identifier_text) == 8
            frame = finder.find(identifier, extended)
            if frame is None:
                unknown += 1
                continue
            time_text = stamp[1:-1]
            id_text = f"{identifier:08X}" if extended else f"{identifier:03X}"
            for name, decoded in frame.decode(data).items():
                signal = decoded.signal
                raw = decoded.raw_value
                writer.writerow([time_text, channel, id_text, frame.name, name, raw,
                                 plain_decimal(decoded.phys_value), signal.unit,
                                 signal.values.get(raw, "")])
    out.flush()
    if unknown:
        print(f"canmatrix_decode.py: skipped {unknown} frames that the database does not know",
              file=sys.stderr)


if __name__ == "__main__":
    main()
