#!/usr/bin/python3
"""velmora-can's logs against peers nobody here wrote, on the virtual bus (no CAN sockets needed).

  peers      python-can writes a candump log and an ASC log of the same frames; `replay` sends
             each onto the bus, and frame_receiver, which sees each frame's real length, gets
             exactly those frames in order.
  bad-logs   logs that cannot be replayed: one line on stderr with the file and line number,
             status 2, and no frame on the bus.
  interrupt  Ctrl-C (SIGINT) stops a replay between frames: it says so, the frames before went out.
  dump-log   `dump --log` writes a log of frames only (what it cannot know goes to stderr);
             python-can reads it as written, and can-utils' log2asc converts it and python-can
             reads the ASC: the frames that were sent. The same log replayed gives them again.
  changed    a log appended to while it is replayed: the replay stops with status 2 and says so,
             after frames that went out whole and in order.
  long       a log far larger than the heap (300,000 frames, -Xmx32m): replay reads it in passes
             and sends every frame.

Usage: check_logs.py CASE LAUNCHER FRAME_RECEIVER
Exits 77 (skipped) when python-can or can-utils is missing.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

try:
    import can
except ImportError:
    print("SKIPPED: python3-can is not installed (bash scripts/install-deps.sh test)")
    sys.exit(SKIP)

# Standard and extended identifiers, 0 to 8 bytes, trailing 0xFF included: the receiver sees
# lengths, so replay must send exactly what the log says.
FRAMES = [
    (0x123, False, bytes([0x01, 0x02])),
    (0x18FF50E5, True, bytes([0x11, 0x22, 0x33, 0x44])),
    (0x7FF, False, b""),
    (0x000, False, bytes([0x00])),
    (0x1FFFFFFF, True, bytes(range(1, 9))),
    (0x456, False, bytes([0x01, 0xFF])),
    (0x00000001, True, bytes([0xFF] * 8)),
    (0x321, False, bytes([0xAA, 0xBB, 0xCC])),
    (0x0ABCDEF0, True, bytes([0x10, 0x20, 0x30, 0x40, 0x50])),
    (0x100, False, bytes([1, 2, 3, 4, 5, 6])),
    (0x101, False, bytes([1, 2, 3, 4, 5, 6, 7])),
]


# What the dump-log case sends until dump acknowledges it.
PROBE = "5A5#A5"


def log_holds(path, frame):
    with open(path) as log:
        return any(line.rstrip().endswith(" " + frame) for line in log)


def send_form(can_id, extended, data):
    return ("%08X" if extended else "%03X") % can_id + "#" + data.hex().upper()


class Bus:
    """A virtual bus of this run's own, with frame_receiver on channel 1."""

    def __init__(self, receiver_path, workdir):
        self.name = "velmora-logs-test-%d" % os.getpid()
        self.env = dict(os.environ, VIRTUAL_CANLIB_BUS=self.name)
        self.receiver_path = receiver_path
        self.workdir = workdir
        self.receiver = None

    def start_receiver(self, idle_ms=1500):
        self.receiver_out = open(os.path.join(self.workdir, "received.txt"), "w+")
        self.receiver = subprocess.Popen([self.receiver_path, "1", str(idle_ms)], env=self.env,
                                         stdout=self.receiver_out, stderr=subprocess.PIPE,
                                         text=True)
        line = self.receiver.stderr.readline()
        if line.strip() != "on bus":
            raise AssertionError("frame_receiver did not come on the bus: %r" % line)

    def received(self, kill=False):
        if kill:
            self.receiver.terminate()
        self.receiver.wait(timeout=90)
        self.receiver_out.seek(0)
        frames = self.receiver_out.read().split()
        self.receiver_out.close()
        self.receiver = None
        return frames

    def close(self):
        if self.receiver:
            self.receiver.kill()
            self.receiver.wait()
        path = "/dev/shm/" + self.name
        if os.path.exists(path):
            os.remove(path)


def run_tool(launcher, bus, *args):
    return subprocess.run([launcher, "--virtual", *args], env=bus.env, capture_output=True, text=True,
                          timeout=120)


failures = []


def check(condition, what, details=""):
    """Reports one check; the details (what was got and expected) only when it failed."""
    print(("ok: " + what) if condition else ("FAIL: " + what + details))
    if not condition:
        failures.append(what)


def messages(channel):
    return [can.Message(timestamp=1700000000.0 + 0.005 * i, arbitration_id=can_id,
                        is_extended_id=extended, data=data, channel=channel, is_rx=True)
            for i, (can_id, extended, data) in enumerate(FRAMES)]


def case_peers(launcher, bus, workdir):
    candump = os.path.join(workdir, "python-can.log")
    asc = os.path.join(workdir, "python-can.asc")
    with can.CanutilsLogWriter(candump) as writer:
        for message in messages("can0"):
            writer.on_message_received(message)
    with can.ASCWriter(asc) as writer:
        for message in messages(0):
            writer.on_message_received(message)
    expected = [send_form(*frame) for frame in FRAMES]
    for log in (candump, asc):
        bus.start_receiver()
        result = run_tool(launcher, bus, "replay", log)
        received = bus.received()
        check(result.returncode == 0, "replay %s exits 0" % os.path.basename(log),
              " (%d: %s)" % (result.returncode, result.stderr.strip()))
        check(received == expected,
              "replay %s: frame_receiver got exactly the logged frames" % os.path.basename(log),
              "\n  got      %s\n  expected %s" % (received, expected))
    # A pipe cannot be read twice: replay copies it to a file of its own first.
    bus.start_receiver()
    with open(candump) as log:
        result = subprocess.run([launcher, "--virtual", "replay", "/dev/stdin"], env=bus.env,
                                input=log.read(), capture_output=True,
                                text=True, timeout=120)
    received = bus.received()
    check(result.returncode == 0 and received == expected,
          "replay /dev/stdin from a pipe sends the logged frames",
          " (%d: %s)\n  got %s" % (result.returncode, result.stderr.strip(), received))


def case_interrupt(launcher, bus, workdir):
    """Ctrl-C (SIGINT) stops a replay between frames; it says so and what it sent went out whole."""
    log = os.path.join(workdir, "long.log")
    with open(log, "w") as text:
        for i in range(500):  # 5 s at 10 ms
            text.write("(%d.%06d) can0 %03X#%04X\n" % (1700000000 + i // 100, i % 100 * 10000,
                                                       0x100 + i % 0x600, i))
    bus.start_receiver()
    replay = subprocess.Popen([launcher, "--virtual", "replay", log], env=bus.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    while os.path.getsize(bus.receiver_out.name) < 200:  # some frames are out
        time.sleep(0.05)
    replay.send_signal(signal.SIGINT)
    out, err = replay.communicate(timeout=30)
    received = bus.received()
    expected = ["%03X#%04X" % (0x100 + i % 0x600, i) for i in range(500)]
    check(out.rstrip().endswith("(stopped)") and 0 < len(received) < 500,
          "Ctrl-C stops the replay and it says so", ": %r, %d frames" % (out, len(received)))
    check(received == expected[:len(received)], "the frames before Ctrl-C went out in order")


BAD_LOGS = [
    # name, content, expected message after "FILE:"
    ("truncated line", "(1700000000.000100) can0 123#0102\n(1700000000.000200) can0\n",
     "2: not a candump log line; expected (SECONDS.MICROSECONDS) INTERFACE ID#DATA"),
    ("truncated data", "(1700000000.000100) can0 123#0102\n(1700000000.000200) can0 123#010\n",
     "2: bad frame '123#010': DATA is up to 8 bytes of two hex digits each, e.g. 0102 or 01.02"),
    ("bad hex", "(1700000000.000100) can0 123#0102\n\n(1700000000.000200) can0 123#01G2\n",
     "3: bad frame '123#01G2': DATA is up to 8 bytes of two hex digits each, e.g. 0102 or 01.02"),
    ("standard id too large", "(1700000000.000100) can0 123#01\n(1700000000.000200) can0 800#01\n",
     "2: bad frame '800#01': a standard identifier is at most 7FF"),
    ("extended id too large", "(1700000000.000100) can0 123#01\n(1700000000.000200) can0 20000000#01\n",
     "2: bad frame '20000000#01': an extended identifier is at most 1FFFFFFF"),
    ("remote frame", "(1700000000.000100) can0 123#01\n(1700000000.000200) can0 123#R\n",
     "2: bad frame '123#R': remote frames cannot be sent through this library"),
    ("CAN FD frame", "(1700000000.000100) can0 123#01\n(1700000000.000200) can0 123##1112233\n",
     "2: a CAN FD frame (123##1112233); only classic CAN frames can be sent"),
    ("unknown interface", "(1700000000.000100) can0 123#01\n(1700000000.000200) vcan3 123#01\n",
     "2: unknown interface 'vcan3'; map it to a channel with --map vcan3=N"),
    ("empty file", "", " no frames to replay (the file is empty)"),
    ("ASC remote frame", "date Sat Dec 12 08:45:17 pm 2026\nbase hex  timestamps absolute\n"
     "   0.001000 1  123             Rx   d 2 01 02\n   0.002000 1  123             Rx   r\n",
     "4: a remote frame, which this library cannot send"),
    ("ASC CAN FD frame", "date Sat Dec 12 08:45:17 pm 2026\nbase hex  timestamps absolute\n"
     "   0.001000 1  123             Rx   d 2 01 02\n"
     "   0.002000 CANFD   1 Rx 123  1 0 2 2 01 02 0 0 1000 0 0 0 0 0\n",
     "4: a CAN FD frame; only classic CAN frames can be sent"),
    ("ASC truncated data", "date Sat Dec 12 08:45:17 pm 2026\nbase hex  timestamps absolute\n"
     "   0.001000 1  123             Rx   d 4 01 02\n",
     "3: truncated line: data length code 4 but 2 data bytes"),
    ("ASC id too large", "date Sat Dec 12 08:45:17 pm 2026\nbase hex  timestamps absolute\n"
     "   0.001000 1  123             Rx   d 1 01\n   0.002000 1  800             Rx   d 1 01\n",
     "4: identifier 800: a standard identifier is at most 7FF"),
    ("ASC channel 0", "date Sat Dec 12 08:45:17 pm 2026\nbase hex  timestamps absolute\n"
     "   0.001000 0  123             Rx   d 1 01\n",
     "3: unknown ASC channel '0'; map it to a channel with --map 0=N"),
]


def case_bad_logs(launcher, bus, workdir):
    bus.start_receiver(idle_ms=60000)
    for index, (name, content, reason) in enumerate(BAD_LOGS):
        path = os.path.join(workdir, "bad-%d.log" % index)
        with open(path, "w") as log:
            log.write(content)
        result = run_tool(launcher, bus, "replay", path)
        expected = "velmora-can: %s:%s\n" % (path, reason)
        check(result.returncode == 2 and result.stderr == expected and result.stdout == "",
              "%s: status 2 and one line on stderr" % name,
              "\n  got      %d %r\n  expected   %r" % (result.returncode, result.stderr, expected))
    received = bus.received(kill=True)
    check(received == [], "no bad log put a frame on the bus (received %s)" % received)


def case_dump_log(launcher, bus, workdir):
    if shutil.which("log2asc") is None:
        print("SKIPPED: can-utils' log2asc is not installed (bash scripts/install-deps.sh test)")
        sys.exit(SKIP)
    log = os.path.join(workdir, "dump.log")
    # These frames end in no 0xFF byte: the receive record keeps them exactly (see docs/tool.md).
    sent = [frame for frame in FRAMES if not frame[2].endswith(b"\xff")]
    frames = [send_form(*frame) for frame in sent]
    dump = subprocess.Popen([launcher, "--virtual", "dump", "--channel", "1", "--log", log,
                             "--time", "60"], env=bus.env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    # A frame leaves only once dump is on the bus to acknowledge it; a probe that timed out may
    # still reach dump, so probes have an identifier of their own, left out below.
    deadline = time.monotonic() + 60
    while run_tool(launcher, bus, "send", "--channel", "0", PROBE).returncode != 0:
        if dump.poll() is not None or time.monotonic() > deadline:
            check(False, "dump comes on the bus")
            return
        time.sleep(0.2)
    result = run_tool(launcher, bus, "send", "--channel", "0", *frames)
    check(result.returncode == 0, "send the frames to dump", ": " + result.stderr.strip())
    # dump writes the log out whenever the bus goes quiet; SIGTERM ends it as Ctrl-C does.
    while not log_holds(log, frames[-1]) and time.monotonic() < deadline:
        time.sleep(0.1)
    dump.terminate()
    out, err = dump.communicate(timeout=90)
    check(dump.returncode == 143 or dump.returncode == 0, "dump --log ends on SIGTERM",
          ": status %d, %s" % (dump.returncode, err.strip()))
    with open(log) as text:
        lines = text.read().splitlines()
    check("Trailing 0xFF data bytes were taken as padding" in err,
          "dump --log says on stderr what the log cannot know", ": %r" % err)
    check(lines and all(re.fullmatch(r"\(\d+\.\d{6}\) can1 [0-9A-F]+#[0-9A-F]*", line)
                        for line in lines),
          "every line of the log is (SECONDS.MICROSECONDS) can1 ID#DATA", ": %r" % lines[:3])

    # python-can's reader takes the log as written.
    read_back = [send_form(m.arbitration_id, m.is_extended_id, bytes(m.data))
                 for m in can.LogReader(log)]
    read_back = [frame for frame in read_back if frame != PROBE]
    check(read_back == frames, "python-can reads the log as written: the frames sent",
          "\n  got      %s\n  expected %s" % (read_back, frames))

    asc = os.path.join(workdir, "dump.asc")
    subprocess.run(["log2asc", "-I", log, "-O", asc, "can1"], check=True)
    read_back = [send_form(m.arbitration_id, m.is_extended_id, bytes(m.data))
                 for m in can.ASCReader(asc)]
    read_back = [frame for frame in read_back if frame != PROBE]
    check(read_back == frames, "log2asc and python-can read back the frames sent",
          "\n  got      %s\n  expected %s" % (read_back, frames))

    bus.start_receiver()
    # Back to back: the gap after the probe is however long the sender took to start.
    result = run_tool(launcher, bus, "replay", "--no-timing", "--map", "can1=0", log)
    received = [frame for frame in bus.received() if frame != PROBE]
    check(result.returncode == 0 and received == frames,
          "the dump log replayed gives the same frames",
          " (%s)\n  got %s" % (result.stderr.strip(), received))


def case_changed(launcher, bus, workdir):
    """A log appended to while it is replayed stops the replay, which says how far it got."""
    log = os.path.join(workdir, "growing.log")
    lines = ["(%d.%06d) can0 %03X#%04X\n" % (1700000000 + i // 100, i % 100 * 10000, 0x100 + i, i)
             for i in range(100)]  # 1 s at 10 ms
    with open(log, "w") as text:
        text.writelines(lines)
    bus.start_receiver()
    replay = subprocess.Popen([launcher, "--virtual", "replay", "--loops", "3", log], env=bus.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    while os.path.getsize(bus.receiver_out.name) < 100 and replay.poll() is None:  # sending
        time.sleep(0.05)
    with open(log, "a") as text:
        text.write(lines[0])
    out, err = replay.communicate(timeout=60)
    received = bus.received()
    message = err.strip().splitlines()[-1] if err.strip() else ""
    check(replay.returncode == 2 and message.startswith("velmora-can: %s changed while it was"
                                                        " replayed (" % log)
          and ("stopped after %d frames." % len(received)) in message and out == "",
          "a log changed during the replay stops it with status 2, saying how many frames went out",
          ": %d, %r, %d frames received" % (replay.returncode, err, len(received)))
    expected = [line.split()[2] for line in lines] * 3
    check(0 < len(received) < len(expected) and received == expected[:len(received)],
          "the frames before the change went out in order")


def case_long(launcher, bus, workdir):
    """300,000 frames do not fit a 32 MB heap as objects: replay must stream them."""
    count = 300000
    log = os.path.join(workdir, "long.log")
    with open(log, "w") as text:
        for i in range(count):
            text.write("(%d.%06d) can0 %03X#%016X\n" % (1700000000 + i // 1000, i % 1000 * 1000,
                                                        i % 0x800, i))
    bus.start_receiver()
    env = dict(bus.env, VELMORA_JAVA_OPTS="-Xmx32m")
    result = subprocess.run([launcher, "--virtual", "replay", "--no-timing", log], env=env,
                            capture_output=True, text=True, timeout=300)
    received = bus.received()
    check(result.returncode == 0
          and result.stdout.startswith("velmora-can: sent %d frames from " % count),
          "replay of %d frames under -Xmx32m sends every frame" % count,
          ": %d, %r, %r" % (result.returncode, result.stdout, result.stderr[-500:]))
    # The receiver's queue may overrun at full speed; what it got is frames of the log, in order
    # (each frame's data is its index).
    indices = [int(frame.split("#")[1], 16) for frame in received]
    in_log = all(received[n] == "%03X#%016X" % (i % 0x800, i) for n, i in enumerate(indices))
    check(indices and in_log and indices == sorted(set(indices)),
          "the receiver got frames of the log in order (%d of %d)" % (len(received), count))


def main():
    case, launcher, receiver = sys.argv[1:4]
    workdir = tempfile.mkdtemp(prefix="velmora-logs-")
    bus = Bus(receiver, workdir)
    try:
        {"peers": case_peers, "interrupt": case_interrupt, "bad-logs": case_bad_logs,
         "dump-log": case_dump_log, "changed": case_changed, "long": case_long}[case](
            launcher, bus, workdir)
    finally:
        bus.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
