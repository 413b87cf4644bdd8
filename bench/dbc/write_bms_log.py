#!/usr/bin/env python3
"""Writes a seeded candump log of a battery pack's bus, as examples/bms.dbc describes it.

Each 100 ms: BMS_CellVoltages for modules 0 to 3 (0x301, multiplexed), BMS_State (0x320),
BMS_PackStatus (J1939, 0x18FF50E5) and, on can1, the same from a second pack's BMS at source
address 0xE6 (0x18FF50E6: only its PGN matches), VCU_Command (0x100) twice; every 500 ms
BMS_CurrentLimits (0x18FF51E5); every second BMS_Temperatures (0x311) and two frames the database
does not know (a diagnostic reply 0x7E8 and J1939 PGN 0xFEF1). Values drift and jitter as measured
values do; each frame has its message's length. Time stamps start at 1700000000 s and carry up to
0.3 ms of jitter.

Usage: write_bms_log.py FRAMES OUTPUT [SEED]   (seed 23 unless given)
"""
import random
import struct
import sys

START_MICROS = 1_700_000_000_000_000
CYCLE_MICROS = 100_000


class Pack:
    """A pack's measured state, moving a little each cycle."""

    def __init__(self, rng):
        self.rng = rng
        self.cells_mv = [3300 + rng.randint(-20, 20) for _ in range(12)]
        self.temperatures_c = [25 + rng.randint(-3, 3) for _ in range(4)]
        self.soc_tenths = rng.randint(200, 900)
        self.current_tenths = 0
        self.alive = 0
        self.contactor = 2
        self.cycle = 0

    def step(self):
        rng = self.rng
        self.cycle += 1
        self.current_tenths = max(-3000, min(3000, self.current_tenths + rng.randint(-40, 40)))
        self.soc_tenths = max(0, min(1000, self.soc_tenths + (1 if self.current_tenths > 0 else -1)
                                     * rng.randint(0, 1)))
        self.cells_mv = [max(2500, min(3650, v + rng.randint(-2, 2))) for v in self.cells_mv]
        if self.cycle % 10 == 0:
            self.temperatures_c = [max(-40, min(125, t + rng.randint(-1, 1)))
                                   for t in self.temperatures_c]
        self.alive = (self.alive + 1) % 16
        if rng.random() < 0.001:
            self.contactor = rng.choice([0, 1, 2, 2, 2, 3, 4])

    def cell_voltages(self, module):
        cells = self.cells_mv[3 * module:3 * module + 3]
        # Module in byte 0; each cell big endian (Motorola) in bytes 1-2, 3-4, 5-6.
        return bytes([module]) + struct.pack(">HHH", *cells) + b"\x00"

    def temperatures(self):
        return bytes(t + 40 for t in self.temperatures_c)

    def state(self):
        balancing = 1 if max(self.cells_mv) - min(self.cells_mv) > 30 else 0
        return struct.pack("<HB", self.soc_tenths, 100 - self.cycle // 100_000) + bytes(
            [self.contactor | balancing << 3 | self.alive << 4])

    def pack_status(self):
        volts_hundredths = sum(self.cells_mv) // 10
        return struct.pack("<Hh", volts_hundredths, self.current_tenths)

    def current_limits(self):
        return struct.pack("<HH", 2000 + self.rng.randint(0, 50), 3000 + self.rng.randint(0, 50))


def cycle_frames(cycle, packs, rng):
    """(offset in µs, channel, identifier text, data) of one 100 ms cycle."""
    main, second = packs
    frames = []
    for module in range(4):
        frames.append((module * 2_000, "can0", "301", main.cell_voltages(module)))
    frames.append((10_000, "can0", "320", main.state()))
    frames.append((12_000, "can0", "18FF50E5", main.pack_status()))
    frames.append((13_000, "can1", "18FF50E6", second.pack_status()))
    counter = (2 * cycle) % 16
    for half, offset in enumerate((20_000, 70_000)):
        command = (1 | 1 << 2 | ((counter + half) % 16) << 4)
        frames.append((offset, "can0", "100", bytes([command, 32])))
    if cycle % 5 == 0:
        frames.append((30_000, "can0", "18FF51E5", main.current_limits()))
    if cycle % 10 == 0:
        frames.append((40_000, "can0", "311", main.temperatures()))
        frames.append((50_000, "can0", "7E8", bytes(rng.randrange(256) for _ in range(8))))
        frames.append((60_000, "can0", "18FEF100", bytes(rng.randrange(256) for _ in range(8))))
    frames.sort(key=lambda frame: frame[0])
    return frames


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: write_bms_log.py FRAMES OUTPUT [SEED]")
    total = int(sys.argv[1])
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 23
    rng = random.Random(seed)
    packs = (Pack(rng), Pack(rng))
    written = 0
    cycle = 0
    with open(sys.argv[2], "w", encoding="ascii", newline="\n") as out:
        while written < total:
            for pack in packs:
                pack.step()
            base = START_MICROS + cycle * CYCLE_MICROS
            for offset, channel, identifier, data in cycle_frames(cycle, packs, rng):
                if written == total:
                    break
                micros = base + offset + rng.randint(0, 300)
                out.write(f"({micros // 1_000_000}.{micros % 1_000_000:06d}) {channel} "
                          f"{identifier}#{data.hex().upper()}\n")
                written += 1
            cycle += 1


if __name__ == "__main__":
    main()
