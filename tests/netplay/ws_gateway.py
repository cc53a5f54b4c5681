"""A small web gateway for the WebSocket tests: it takes one WebSocket per
connection and, instead of reaching a relay, answers as a relay would that
was just created. It answers a HELLO of mode 2 (create) with a WELCOME
making the caller member 1 of the game it named; every later frame that is
not a control frame gets back one frame (number 77, from and to 1) whose
payload is the URL's query as the gateway decoded it. That answer comes in
three WebSocket frames with an empty one and a ping between them. Prints its
port, then serves until killed."""

import base64
import hashlib
import socket
import struct
import sys
import threading
import urllib.parse

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def read_exact(s, n):
    out = b""
    while len(out) < n:
        chunk = s.recv(n - len(out))
        if not chunk:
            raise EOFError
        out += chunk
    return out


def ws_frame(opcode, payload):
    n = len(payload)
    if n <= 125:
        head = struct.pack("!BB", 0x80 | opcode, n)
    elif n <= 65535:
        head = struct.pack("!BBH", 0x80 | opcode, 126, n)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 127, n)
    return head + payload


class Stream:
    """The data of a client's WebSocket frames as one byte stream."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def _frame(self):
        b0, b1 = read_exact(self.sock, 2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack("!H", read_exact(self.sock, 2))[0]
        elif n == 127:
            n = struct.unpack("!Q", read_exact(self.sock, 8))[0]
        if not b1 & 0x80:
            raise ValueError("unmasked frame from a client")
        key = read_exact(self.sock, 4)
        data = bytes(c ^ key[i % 4] for i, c in enumerate(read_exact(self.sock, n)))
        op = b0 & 0x0F
        if op == 8:
            raise EOFError
        if op in (0, 1, 2):
            self.buf += data

    def read(self, n):
        while len(self.buf) < n:
            self._frame()
        out, self.buf = self.buf[:n], self.buf[n:]
        return out


def relay_frame(msg, frm, to, payload):
    return struct.pack("<IHHH", 6 + len(payload), msg, frm, to) + payload


def serve(sock):
    with sock:
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = sock.recv(4096)
            if not chunk:
                return
            head += chunk
        lines = head.split(b"\r\n")
        target = lines[0].split(b" ")[1].decode()
        key = ""
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"sec-websocket-key":
                key = value.strip().decode()
        accept = base64.b64encode(hashlib.sha1(key.encode() + GUID).digest()).decode()
        sock.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n\r\n" % accept).encode())
        query = urllib.parse.parse_qsl(urllib.parse.urlsplit(target).query)
        stream = Stream(sock)
        try:
            while True:
                length, msg, frm, to = struct.unpack("<IHHH", stream.read(10))
                payload = stream.read(length - 6)
                if msg == 0xFF01:  # HELLO
                    mode = payload[2]
                    game = payload[3:].split(b"\0")[1]
                    if mode != 2 or not any(k == "create" for k, _ in query):
                        sock.sendall(ws_frame(2, relay_frame(0xFF03, 0, 0, b"not a create")))
                        continue
                    welcome = struct.pack("<HHIB", 1, 1, 1, 1) + game + b"\0" + struct.pack("<BH", 1, 1)
                    sock.sendall(ws_frame(2, relay_frame(0xFF02, 0, 0, welcome)))
                elif msg < 0xFF01:
                    text = "&".join("%s=%s" % kv for kv in query).encode()
                    answer = relay_frame(77, 1, 1, text)
                    sock.sendall(ws_frame(2, answer[:3]) + ws_frame(2, b"") + ws_frame(9, b"hi") +
                                 ws_frame(0, answer[3:]))
        except (EOFError, ConnectionError):
            pass


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
