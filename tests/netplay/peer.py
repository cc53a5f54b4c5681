#!/usr/bin/env python3
"""A machine of a network game written from the frame layout alone.

Usage: peer.py HOST PORT GAME

It joins the relay's game, sends message 600 to member 1, waits for
message 601 from member 1 and broadcasts its payload reversed as message
602. It prints what it saw and exits 0, or exits 1 on anything unexpected.
Only the standard library's struct and socket are used, so the relay is
checked against a reading of the format that shares no code with it.
"""

import socket
import struct
import sys

HELLO, WELCOME, REFUSE, MEMBERS, LEFT, PING, SET_OPEN = range(0xFF01, 0xFF08)
BROADCAST = 0x7FFE


def send(sock, msg, frm, to, payload=b""):
    sock.sendall(struct.pack("<IHHH", 6 + len(payload), msg, frm, to) + payload)


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError("stream ended")
        data += chunk
    return data


def read_frame(sock):
    (length,) = struct.unpack("<I", read_exact(sock, 4))
    if length < 6 or length > 65541:
        raise ValueError("bad frame length %d" % length)
    msg, frm, to = struct.unpack("<HHH", read_exact(sock, 6))
    return msg, frm, to, read_exact(sock, length - 6)


def main():
    host, port, game = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    sock = socket.create_connection((host, port), timeout=60)
    send(sock, HELLO, 0, 0, struct.pack("<HB", 1, 0) + b"Pyra\0" + game.encode() + b"\0")
    msg, frm, to, p = read_frame(sock)
    if msg != WELCOME:
        print("no welcome: %#x %r" % (msg, p))
        return 1
    _version, me, _gen, _open = struct.unpack_from("<HHIB", p)
    end = p.index(b"\0", 9)
    name = p[9:end].decode()
    count = p[end + 1]
    users = struct.unpack_from("<%dH" % count, p, end + 2)
    print("welcome id=%d game=%s users=%s" % (me, name, ",".join(map(str, users))))

    send(sock, 600, me, 1, b"hello from python")
    while True:
        msg, frm, to, p = read_frame(sock)
        if msg in (PING, MEMBERS):
            continue
        if msg == 601 and frm == 1 and to == me:
            print("got 601 from 1: %d bytes" % len(p))
            send(sock, 602, me, BROADCAST, p[::-1])
            # Closed with the relay's pings unread, the socket would be
            # reset, and a relay that had not read the frame yet would lose
            # it. So only the sending side ends here; the relay reads the
            # frame, sees the end and closes, and what it sent until then
            # is read away.
            sock.shutdown(socket.SHUT_WR)
            sock.settimeout(60)
            try:
                while sock.recv(65536):
                    pass
            except OSError:
                pass
            return 0
        print("unexpected frame %#x from %d to %d" % (msg, frm, to))
        return 1


if __name__ == "__main__":
    sys.exit(main())
