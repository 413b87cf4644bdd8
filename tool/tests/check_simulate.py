#!/usr/bin/python3
"""velmora-can simulate end to end: two processes on one virtual bus of this run's own.

`simulate --node VCU` on examples/bms.dbc sends VCU_Command on channel 0 while `dump` on channel 1
receives it: the --set value is in every frame and the --counter signal counts and wraps. --time
and Ctrl-C end a run, and the count simulate reports is what dump received. Alone on its bus,
simulate goes on and counts the frames nobody acknowledged. Command-line mistakes
give status 2 and the reason, with nothing sent.

Usage: check_simulate.py LAUNCHER DBC
"""
import os
import re
import signal
import subprocess
import sys
import time

launcher, database = sys.argv[1], sys.argv[2]
bus_name = "velmora-simulate-test-%d" % os.getpid()
env = dict(os.environ, VIRTUAL_CANLIB_BUS=bus_name)
failures = []


def check(condition, what, details=""):
    print(("ok: " + what) if condition else ("FAIL: " + what + details))
    if not condition:
        failures.append(what)


def tool(*args, **options):
    return subprocess.run([launcher, "--virtual", *args], env=env, capture_output=True, text=True,
                          timeout=120, **options)


def simulate(*args):
    return ["simulate", "--dbc", database, "--node", "VCU", "--channel", "0", *args]


def sent_count(stderr):
    found = re.search(r"simulate sent (\d+) frames", stderr)
    return int(found.group(1)) if found else -1


def command_frames(dump_out):
    """VCU_Command's data bytes as dump printed them (the probe frames left out)."""
    with open(dump_out) as out:
        lines = out.read().splitlines()
    return [line.split("]", 1)[1].split() for line in lines if line.split()[1:2] == ["100"]]


def wait_for_frames(dump_out, count, seconds=60):
    """VCU_Command frames from the `count`-th on, once dump has printed that many."""
    deadline = time.time() + seconds
    while len(command_frames(dump_out)) < count and time.time() < deadline:
        time.sleep(0.05)
    return command_frames(dump_out)


# Mistakes, before any channel is opened: no bus needed.
for args, reason in [
        (["--node", "ECU"], "--node ECU: no node ECU in the database; its nodes are BMS, VCU,"
                            " Charger, Tester"),
        (["--node", "VCU", "--set", "VCU_Command.Nope=1"],
         "--set VCU_Command.Nope: message VCU_Command has no signal Nope"),
        (["--node", "VCU", "--set", "VCU_Command.MaxChargeCurrent=300"],
         "--set VCU_Command.MaxChargeCurrent=300: signal MaxChargeCurrent: 300.0 is outside its"
         " range [0.0|250.0]")]:
    result = tool("simulate", "--dbc", database, *args)
    check(result.returncode == 2 and result.stderr == "velmora-can: " + reason + "\n",
          "simulate %s: status 2 and the reason" % " ".join(args),
          " (%d: %r)" % (result.returncode, result.stderr))

# Nobody on the bus yet (a bench whose ECU is still off): simulate goes on, and says so.
lone_bus = bus_name + "-lone"
lone = subprocess.run([launcher, "--virtual", *simulate("--count", "4")], capture_output=True,
                      text=True, timeout=120, env=dict(os.environ, VIRTUAL_CANLIB_BUS=lone_bus))
if os.path.exists("/dev/shm/" + lone_bus):
    os.remove("/dev/shm/" + lone_bus)
check(lone.returncode == 0 and "no node on the bus acknowledges yet" in lone.stderr
      and "simulate sent 4 frames" in lone.stderr and "4 not acknowledged when sent" in lone.stderr,
      "simulate with nobody on the bus goes on and counts the frames nobody acknowledged",
      " (%d: %r)" % (lone.returncode, lone.stderr))

dump_out = "/tmp/check-simulate-dump-%d.txt" % os.getpid()
dump = None
try:
    with open(dump_out, "w") as out:
        dump = subprocess.Popen([launcher, "--virtual", "dump", "--channel", "1"], env=env,
                                stdout=out, stderr=subprocess.DEVNULL)
    # A frame leaves only once another node acknowledges it: wait until dump is on the bus.
    deadline = time.time() + 60
    while tool("send", "--channel", "0", "7FF#").returncode != 0:
        if time.time() > deadline or dump.poll() is not None:
            sys.exit("FAIL: dump did not come on the bus")
        time.sleep(0.2)

    run = tool(*simulate("--count", "20", "--set", "VCU_Command.ContactorRequest=Close",
                         "--counter", "VCU_Command.Counter"))
    check(run.returncode == 0 and "simulating VCU on channel 0: VCU_Command 100 every 50 ms"
          in run.stderr and sent_count(run.stderr) == 20,
          "simulate --count 20 sends 20 frames and says what it sends",
          " (%d: %r)" % (run.returncode, run.stderr))
    # ContactorRequest=Close is bit 0; Counter the high nibble; MaxChargeCurrent's start value 32.
    expected = [["%02X" % ((i % 16) << 4 | 1), "20"] for i in range(20)]
    got = wait_for_frames(dump_out, 20)
    check(got == expected, "dump receives VCU_Command with the value set and a counter that wraps",
          "\n  got      %s\n  expected %s" % (got, expected))

    before = len(got)
    run = tool(*simulate("--time", "0.4"))
    sent = sent_count(run.stderr)
    got = wait_for_frames(dump_out, before + sent, seconds=5)[before:]
    check(run.returncode == 0 and sent > 0 and len(got) == sent
          and all(frame == ["00", "20"] for frame in got),
          "simulate --time ends the run; dump received what it says it sent",
          " (%d: %r; dump got %s)" % (run.returncode, run.stderr, got))

    before += len(got)
    running = subprocess.Popen([launcher, "--virtual", *simulate()], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wait_for_frames(dump_out, before + 3)
    running.send_signal(signal.SIGINT)
    _, err = running.communicate(timeout=30)
    sent = sent_count(err)
    got = wait_for_frames(dump_out, before + sent, seconds=5)[before:]
    check(sent >= 3 and err.rstrip().endswith("(stopped)") and len(got) == sent,
          "Ctrl-C stops simulate; it says how many frames went out, and dump got them",
          " (%r; dump got %d)" % (err, len(got)))
finally:
    if dump:
        dump.terminate()
        dump.wait()
    for path in (dump_out, "/dev/shm/" + bus_name):
        if os.path.exists(path):
            os.remove(path)

sys.exit(1 if failures else 0)
