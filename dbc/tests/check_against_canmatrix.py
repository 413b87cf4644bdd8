#!/usr/bin/env python3
"""Cross-checks velmora-dbc against canmatrix, a DBC decoder written by others.

For each DBC file (the JUnit suite's database, which CrossCheckFrames writes in Windows-1252, and
one that canmatrix writes itself), CrossCheckFrames prints seeded random frames with what
velmora-dbc decodes from them, and frames velmora-dbc encoded with the raw values meant. canmatrix decodes the same bytes; raw values must match
exactly, physical values to 1e-9 relative, and both must agree on which multiplexed signals a
frame holds.

Usage: check_against_canmatrix.py JAVA CLASSPATH [SEED]
Exits 77 (skipped) when canmatrix cannot be imported.
"""
import decimal
import math
import os
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77
FRAMES_PER_MESSAGE = 300
RELATIVE_TOLERANCE = 1e-9

try:
    import canmatrix
    import canmatrix.formats
except ImportError as error:
    print(f"SKIPPED: canmatrix is not installed ({error}); install python3-canmatrix "
          "(scripts/install-deps.sh test)")
    sys.exit(SKIPPED)


def pgn_of(identifier):
    """J1939 PGN: data page, PDU format and PDU specific; below PF 240 without the destination."""
    pgn = (identifier >> 8) & 0x3FFFF
    if ((pgn >> 8) & 0xFF) < 240:
        pgn &= ~0xFF
    return pgn


def find_frame(matrix, identifier, extended):
    """The frame with exactly this identifier, else for an extended one the J1939 frame of its PGN.

    canmatrix's own CanMatrix.decode is not used: in 0.9.5, once a database holds a J1939 message
    it decodes no standard frame at all (it returns an empty result).
    """
    for frame in matrix.frames:
        arbitration = frame.arbitration_id
        if arbitration.id == identifier and bool(arbitration.extended) == extended:
            return frame
    if extended:
        for frame in matrix.frames:
            if frame.is_j1939 and frame.arbitration_id.extended and \
                    pgn_of(frame.arbitration_id.id) == pgn_of(identifier):
                return frame
    return None


def parse_number(text):
    """A raw value as velmora-dbc prints it: an exact integer, or a float's number."""
    try:
        return int(text)
    except ValueError:
        return float(text)


def same_raw(ours, theirs, signal):
    """Exact; a 32-bit float's raw value (printed as its shortest text) is compared as a float."""
    if signal.is_float:
        ours, theirs = float(ours), float(theirs)
        if signal.size == 32:
            ours, theirs = (struct.unpack("<f", struct.pack("<f", x))[0] for x in (ours, theirs))
        return (math.isnan(ours) and math.isnan(theirs)) or ours == theirs
    return isinstance(theirs, int) and ours == theirs


def same_physical(ours, theirs):
    """Relative 1e-9; canmatrix computes in Decimal, so its value is converted (NaN and inf too)."""
    theirs = float(decimal.Decimal(theirs)) if not isinstance(theirs, float) else theirs
    if math.isnan(ours) or math.isnan(theirs) or math.isinf(ours) or math.isinf(theirs):
        return (math.isnan(ours) and math.isnan(theirs)) or ours == theirs
    return abs(ours - theirs) <= RELATIVE_TOLERANCE * max(abs(ours), abs(theirs)) or ours == theirs


def read_blocks(text):
    """(kind, identifier, extended, data, {signal: (raw text, physical)}) per block."""
    blocks = []
    for line in text.splitlines():
        fields = line.split(" ")
        if fields[0] in ("D", "E"):
            blocks.append((fields[0], int(fields[1]), fields[2] == "1", bytes.fromhex(fields[3]),
                           {}))
        elif fields[0] == "S":
            blocks[-1][4][fields[1]] = (fields[2], float(fields[3]))
        else:
            raise ValueError(f"unexpected line from CrossCheckFrames: {line!r}")
    return blocks


def check_file(java, classpath, dbc_path, seed, encoding):
    run = subprocess.run([java, "-cp", classpath, "com.tessivar.bms.can.dbc.CrossCheckFrames",
                          dbc_path, str(seed), str(FRAMES_PER_MESSAGE)],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print(f"FAIL: CrossCheckFrames {dbc_path} exited {run.returncode}:\n{run.stderr}")
        return 1, {}
    matrix = canmatrix.formats.loadp_flat(dbc_path, dbcImportEncoding=encoding)
    failures = 0
    counts = {"D": 0, "E": 0, "signals": 0}
    for kind, identifier, extended, data, ours in read_blocks(run.stdout):
        frame = find_frame(matrix, identifier, extended)
        where = f"{os.path.basename(dbc_path)} {kind} 0x{identifier:X} {data.hex()}"
        if frame is None:
            print(f"FAIL: {where}: canmatrix has no frame for this identifier")
            failures += 1
            continue
        theirs = frame.decode(bytearray(data))
        if set(theirs) != set(ours):
            print(f"FAIL: {where}: signals differ: ours {sorted(ours)}, canmatrix {sorted(theirs)}")
            failures += 1
        for name in sorted(set(theirs) & set(ours)):
            raw_text, physical = ours[name]
            decoded = theirs[name]
            if not same_raw(parse_number(raw_text), decoded.raw_value, decoded.signal):
                print(f"FAIL: {where}: {name} raw {raw_text}, canmatrix {decoded.raw_value}")
                failures += 1
            elif not same_physical(physical, decoded.phys_value):
                print(f"FAIL: {where}: {name} physical {physical!r}, "
                      f"canmatrix {decoded.phys_value}")
                failures += 1
            counts["signals"] += 1
        counts[kind] += 1
    print(f"{os.path.basename(dbc_path)}: {counts['D']} decoded and {counts['E']} encoded frames, "
          f"{counts['signals']} signal values compared, {failures} failures")
    return failures, counts


def write_canmatrix_database(path):
    """A database built in canmatrix and written by its own DBC writer."""
    matrix = canmatrix.CanMatrix()

    def new_frame(name, identifier, extended):
        arbitration_id = canmatrix.ArbitrationId(identifier, extended=extended)
        return canmatrix.Frame(name, arbitration_id=arbitration_id, size=8)

    def motorola(signal, dbc_start_bit):
        # DBC numbering: the start bit is the most significant bit, counted LSB0 in its byte.
        signal.set_startbit(dbc_start_bit, bitNumbering=1)
        return signal

    mixed = new_frame("Mixed", 0x123, False)
    mixed.add_signal(motorola(canmatrix.Signal("Speed", size=12, is_little_endian=False,
                                               is_signed=False, factor=0.25), 3))
    # No range given: from the raw range canmatrix 0.9.5 writes it reversed ([3281.8|-3271.7]),
    # which our reader takes as the range between the two bounds.
    mixed.add_signal(canmatrix.Signal("Torque", start_bit=16, size=16, is_little_endian=True,
                                      is_signed=True, factor=-0.1, offset=5))
    mixed.add_signal(motorola(canmatrix.Signal("Slope", size=20, is_little_endian=False,
                                               is_signed=True, factor=-0.001, min=-500, max=500),
                               37))
    mixed.add_signal(canmatrix.Signal("Flag", start_bit=63, size=1, is_little_endian=True,
                                      is_signed=False))
    matrix.add_frame(mixed)

    wide = new_frame("Wide", 0x18FF1234, True)
    wide.add_signal(canmatrix.Signal("Counter", start_bit=0, size=64, is_little_endian=True,
                                     is_signed=False))
    matrix.add_frame(wide)

    wide_motorola = new_frame("WideMotorola", 0x1ABCDE0, True)
    wide_motorola.add_signal(motorola(canmatrix.Signal("Position", size=64, is_little_endian=False,
                                                       is_signed=True, factor=0.5), 7))
    matrix.add_frame(wide_motorola)

    floats = new_frame("Floats", 0x200, False)
    floats.add_signal(canmatrix.Signal("Ratio", start_bit=0, size=32, is_little_endian=True,
                                       is_signed=True, is_float=True, factor=2))
    floats.add_signal(motorola(canmatrix.Signal("Gain", size=32, is_little_endian=False,
                                                is_signed=True, is_float=True), 39))
    matrix.add_frame(floats)

    double = new_frame("Double", 0x201, False)
    double.add_signal(canmatrix.Signal("Precise", start_bit=0, size=64, is_little_endian=True,
                                       is_signed=True, is_float=True))
    matrix.add_frame(double)

    muxed = new_frame("Muxed", 0x300, False)
    muxed.add_signal(canmatrix.Signal("Mode", start_bit=0, size=4, is_little_endian=True,
                                      is_signed=False, multiplex="Multiplexor"))
    muxed.add_signal(canmatrix.Signal("Level", start_bit=8, size=16, is_little_endian=True,
                                      is_signed=False, factor=0.01, multiplex=0))
    muxed.add_signal(canmatrix.Signal("Offset", start_bit=8, size=8, is_little_endian=True,
                                      is_signed=True, offset=-20, multiplex=1))
    muxed.add_signal(canmatrix.Signal("Always", start_bit=56, size=8, is_little_endian=True,
                                      is_signed=False))
    matrix.add_frame(muxed)
    canmatrix.formats.dumpp({"": matrix}, path)


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    java, classpath = sys.argv[1:3]
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 20261213
    with tempfile.TemporaryDirectory() as directory:
        fixture = os.path.join(directory, "bms.dbc")
        subprocess.run([java, "-cp", classpath, "com.tessivar.bms.can.dbc.CrossCheckFrames",
                        "--write-fixture", fixture], check=True)
        failures, _ = check_file(java, classpath, fixture, seed, "cp1252")
        written = os.path.join(directory, "written_by_canmatrix.dbc")
        write_canmatrix_database(written)
        more, _ = check_file(java, classpath, written, seed + 1, "iso-8859-1")
        failures += more
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
