"""A python-can peer on a SocketCAN interface, for the VM suite.

    python_peer.py receive IFACE N READY  touches READY once listening, prints N data frames as
                                          "ID std|ext DATA" (hex), then exits
    python_peer.py send IFACE STOP READY  sends 0AB#010203 and extended 1FFFFFFF#42 every 0.3 s
                                          until the file STOP exists; touches READY after the
                                          first pair
"""
import os
import pathlib
import sys
import time

import can


def receive(bus, wanted, ready):
    pathlib.Path(ready).touch()
    received = 0
    while received < wanted:
        message = bus.recv(timeout=120)
        if message is None:
            sys.exit("python_peer: no frame within 120 s")
        if message.is_error_frame:
            continue
        kind = "ext" if message.is_extended_id else "std"
        width = 8 if message.is_extended_id else 3
        print(f"{message.arbitration_id:0{width}X} {kind} {message.data.hex().upper()}",
              flush=True)
        received += 1


def send(bus, stop, ready):
    while not os.path.exists(stop):
        bus.send(can.Message(arbitration_id=0x0AB, data=[1, 2, 3], is_extended_id=False))
        bus.send(can.Message(arbitration_id=0x1FFFFFFF, data=[0x42], is_extended_id=True))
        pathlib.Path(ready).touch()
        time.sleep(0.3)


def main():
    command, channel = sys.argv[1], sys.argv[2]
    with can.interface.Bus(channel=channel, interface="socketcan") as bus:
        if command == "receive":
            receive(bus, int(sys.argv[3]), sys.argv[4])
        else:
            send(bus, sys.argv[3], sys.argv[4])


main()
