#!/usr/bin/env python3
"""RFC 868 peers on loopback for the Windows tests under Wine, started on the Linux side.

Prints one line, "answer=PORT,answer6=PORT,now=PORT,ahead=PORT,short=PORT,refused=PORT,silent=PORT",
then serves until its standard input closes:
  answer   127.0.0.1, always 0x80A1B2C3        answer6  the same on ::1
  now      127.0.0.1, this machine's time       short    127.0.0.1, three bytes, then close
  ahead    127.0.0.1, this machine's time plus an hour: Wine reports a setting to a time
           its clock already shows as done, without the right, so the refusal needs a jump
  refused  a 127.0.0.1 port nothing listens on
  silent   127.0.0.1, its accept queue full, so a further connect is never answered
"""
import socket
import struct
import sys
import threading
import time

ANSWER = 0x80A1B2C3
SECONDS_FROM_1900_TO_1970 = 2208988800


def listener(family, address, backlog=16):
    sock = socket.socket(family, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((address, 0))
    sock.listen(backlog)
    return sock


def serve(sock, answer):
    while True:
        connection, _ = sock.accept()
        with connection:
            connection.sendall(answer())


def silent():
    sock = listener(socket.AF_INET, "127.0.0.1", 0)
    fillers = []
    # Connections complete into the queue until it is full; the first that does not is the
    # state every later one will be in.
    while len(fillers) < 64:
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        filler.connect_ex(sock.getsockname())
        fillers.append(filler)
        time.sleep(0.2)
        if filler.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0 or not connected(filler):
            break
    return sock, fillers


def connected(sock):
    try:
        sock.getpeername()
        return True
    except OSError:
        return False


def main():
    fixed = struct.pack(">I", ANSWER)
    peers = {
        "answer": (listener(socket.AF_INET, "127.0.0.1"), lambda: fixed),
        "answer6": (listener(socket.AF_INET6, "::1"), lambda: fixed),
        "now": (listener(socket.AF_INET, "127.0.0.1"),
                lambda: struct.pack(">I", int(time.time()) + SECONDS_FROM_1900_TO_1970)),
        "ahead": (listener(socket.AF_INET, "127.0.0.1"),
                  lambda: struct.pack(">I", int(time.time()) + 3600 + SECONDS_FROM_1900_TO_1970)),
        "short": (listener(socket.AF_INET, "127.0.0.1"), lambda: fixed[:3]),
    }
    ports = {name: sock.getsockname()[1] for name, (sock, _) in peers.items()}
    for sock, answer in peers.values():
        threading.Thread(target=serve, args=(sock, answer), daemon=True).start()
    closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    closed.bind(("127.0.0.1", 0))
    ports["refused"] = closed.getsockname()[1]
    closed.close()
    quiet, fillers = silent()
    ports["silent"] = quiet.getsockname()[1]
    print(",".join(f"{name}={port}" for name, port in ports.items()), flush=True)
    sys.stdin.read()
    del fillers


if __name__ == "__main__":
    main()
