"""A scripted lobby server for the lobby client's tests, on 127.0.0.1 only.

Run by /usr/bin/python3 with the path of a JSON configuration:
  {"cert", "key": PEM files; "python_out": folder of the compiled lobby_pb2;
   "N": the SRP modulus in hex (generator 5, SHA-256); "record": a folder
   that receives every report as report-<n>.bin (the encoded envelope);
   "accounts": {name: {"password", "salt" (hex), "kdf": [time, memory, threads],
     optional "fail": {"reason", "retry_after_ms"} (answer to login_start),
     "fake_kdf": [t, m, p] (a challenge that cannot be proved),
     "bad_m2": true, "no_user": true}}}
It prints the port it listens on, then serves until killed. A user's say
with a text beginning with "!" is a script: "!push <hex>" sends the
hex-encoded envelope back as a push, then answers ok, "!flood <n> <hex>" sends it
n times, "!late <ms>" answers after
that many milliseconds, "!cut" closes the connection, "!silent" never
answers.
Like the lobby, it keeps an idle link alive: a connection that it has sent
nothing on for PING_QUIET seconds since its welcome gets an empty ping."""

import hashlib
import json
import os
import secrets
import select
import socket
import ssl
import struct
import sys
import threading
import time

from argon2.low_level import Type, hash_secret_raw

cfg = json.load(open(sys.argv[1]))
sys.path.insert(0, cfg["python_out"])
from lobby.v1 import lobby_pb2 as pb  # noqa: E402

N = int(cfg["N"], 16)
G = 5
SIZE = (N.bit_length() + 7) // 8
BROADCAST = 32766
# The client gives a silent server 30 s; a ping after 5 quiet seconds keeps
# even a starved server well inside that.
PING_QUIET = 5.0


def pad(v):
    return v.to_bytes(SIZE, "big")


def H(*parts):
    return hashlib.sha256(b"".join(parts)).digest()


def Hint(*parts):
    return int.from_bytes(H(*parts), "big")


K = Hint(pad(N), pad(G))


def derive(name, password, salt, t, m, p):
    m = max(m - m % (4 * p), 8 * p)
    tag = hash_secret_raw((name.lower() + ":" + password).encode("utf-8"), salt, time_cost=t,
                          memory_cost=m, parallelism=p, hash_len=32, type=Type.ID, version=19)
    return int.from_bytes(tag, "big")


lock = threading.RLock()
clients = []        # logged-in connections
accounts = {}       # lower name -> account dict
sessions = {}       # token -> account name
chat = []           # ChatLine
privates = []       # PrivateLine
games = {}          # id -> Game
line_ids = {}       # conversation key -> last id
counters = {"game": 0, "report": 0, "chat": 0}

for name, a in cfg.get("accounts", {}).items():
    a = dict(a)
    a["name"] = name
    a["salt_bytes"] = bytes.fromhex(a.get("salt", "00112233445566778899aabbccddeeff"))
    accounts[name.lower()] = a


def verifier(a):
    if "v" not in a:
        t, m, p = a.get("kdf", [1, 64, 1])
        a["v"] = pow(G, derive(a["name"], a["password"], a["salt_bytes"], t, m, p), N)
    return a["v"]


class Game:
    def __init__(self, gid, desc, public, creator):
        self.id = gid
        self.desc = desc
        self.public = public
        self.creator = creator
        self.state = pb.GAME_STATE_OPEN
        self.open = True
        self.gen = 1
        self.next_id = 1
        self.members = {}   # net id -> Conn

    def info(self):
        g = pb.GameInfo(id=self.id, description=self.desc, creator=self.creator,
                        public=self.public, state=self.state)
        for nid, c in sorted(self.members.items()):
            g.players.add(name=c.user, net_id=nid)
        return g

    def joined(self, nid):
        j = pb.GameJoined(generation=self.gen, open=self.open, net_id=nid)
        j.game.CopyFrom(self.info())
        j.members.extend(sorted(self.members))
        return j

    def members_push(self):
        e = pb.Envelope()
        e.members.generation = self.gen
        e.members.open = self.open
        e.members.ids.extend(sorted(self.members))
        for c in list(self.members.values()):
            c.send(e)


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.wlock = threading.Lock()
        self.user = ""
        self.game = None
        self.net_id = 0
        self.srp = None
        self.welcomed = False
        self.wrote = time.monotonic()

    def send(self, e):
        body = e.SerializeToString()
        with self.wlock:
            self.wrote = time.monotonic()
            try:
                self.sock.sendall(struct.pack(">I", len(body)) + body)
            except OSError:
                pass

    def keep_alive(self):
        # Pings go only after the welcome: the client reads its hello's
        # answer straight from the stream and would take a ping for it.
        if self.welcomed and time.monotonic() - self.wrote >= PING_QUIET:
            self.send(pb.Envelope(ping=pb.Ping()))

    def answer(self, rid, **kw):
        e = pb.Envelope(id=rid)
        for k, v in kw.items():
            getattr(e, k).CopyFrom(v)
        self.send(e)

    def error(self, rid, code, text):
        self.answer(rid, error=pb.Error(code=code, text=text))

    def recv_exact(self, n):
        out = b""
        while len(out) < n:
            # The serving thread sends the pings itself, between its reads.
            if self.sock.pending() == 0 and not select.select([self.sock], [], [], 1.0)[0]:
                self.keep_alive()
                continue
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise EOFError
            out += chunk
        return out

    def serve(self):
        try:
            self.sock.do_handshake()
            while True:
                (n,) = struct.unpack(">I", self.recv_exact(4))
                if n > 1 << 20:
                    return
                e = pb.Envelope()
                e.ParseFromString(self.recv_exact(n))
                if not self.handle(e):
                    return
        except (EOFError, OSError, ssl.SSLError):
            pass
        finally:
            self.gone()
            try:
                self.sock.close()
            except OSError:
                pass

    def gone(self):
        with lock:
            if self in clients:
                clients.remove(self)
                for c in clients:
                    c.send(pb.Envelope(user_offline=pb.UserOffline(user=pb.User(name=self.user))))
            g = self.game
            if g is not None and self.net_id in g.members:
                del g.members[self.net_id]
                g.gen += 1
                lost = pb.Envelope(member_lost=pb.MemberLost(net_id=self.net_id))
                for c in g.members.values():
                    c.send(lost)
                g.members_push()
            self.game = None

    def handle(self, e):
        kind = e.WhichOneof("msg")
        rid = e.id
        if kind == "hello":
            if e.hello.protocol != 1:
                self.answer(0, version_mismatch=pb.VersionMismatch(server_protocol=1,
                                                                   text="Update the game."))
            else:
                self.answer(0, welcome=pb.Welcome(protocol=1))
                self.welcomed = True
            return True
        if kind == "ping":
            return True
        if kind == "login_start":
            self.login_start(rid, e.login_start.username)
            return True
        if kind == "login_proof":
            self.login_proof(rid, e.login_proof)
            return True
        if kind == "resume":
            name = sessions.get(e.resume.session)
            if name is None:
                self.answer(rid, login_failed=pb.LoginFailed(
                    reason=pb.LOGIN_FAILURE_SESSION_GONE))
            else:
                self.logged_in(rid, name, pb.LoginOk(user=pb.User(name=name)))
            return True
        if not self.user:
            self.error(rid, pb.ERROR_CODE_NOT_LOGGED_IN, "Log in first.")
            return True
        return getattr(self, "on_" + kind, self.on_other)(rid, e)

    def login_start(self, rid, username):
        a = accounts.get(username.lower())
        if a is None:
            self.answer(rid, login_failed=pb.LoginFailed(reason=pb.LOGIN_FAILURE_WRONG))
            return
        if "fail" in a:
            self.answer(rid, login_failed=pb.LoginFailed(
                reason=a["fail"]["reason"], retry_after_ms=a["fail"].get("retry_after_ms", 0)))
            return
        b = int.from_bytes(secrets.token_bytes(32), "big")
        if "fake_kdf" in a:
            t, m, p = a["fake_kdf"]
            big_b = pow(G, b, N)
        else:
            t, m, p = a.get("kdf", [1, 64, 1])
            big_b = (K * verifier(a) + pow(G, b, N)) % N
        self.srp = (a, b, big_b)
        ch = pb.LoginChallenge(salt=a["salt_bytes"], b=pad(big_b),
                               kdf=pb.Kdf(time=t, memory_kib=m, threads=p))
        self.answer(rid, login_challenge=ch)

    def login_proof(self, rid, proof):
        if self.srp is None:
            self.error(rid, pb.ERROR_CODE_BAD_REQUEST, "No login under way.")
            return
        a, b, big_b = self.srp
        self.srp = None
        big_a = int.from_bytes(proof.a, "big")
        wrong = pb.LoginFailed(reason=pb.LOGIN_FAILURE_WRONG)
        if big_a % N == 0:
            self.answer(rid, login_failed=wrong)
            return
        u = Hint(pad(big_a), pad(big_b))
        s = pow(big_a * pow(verifier(a), u, N) % N, b, N)
        m1 = H(pad(big_a), pad(big_b), pad(s))
        if not secrets.compare_digest(m1, proof.m1):
            self.answer(rid, login_failed=wrong)
            return
        m2 = H(pad(big_a), m1, pad(s))
        if a.get("bad_m2"):
            m2 = bytes(32)
        token = secrets.token_hex(16)
        sessions[token] = a["name"]
        ok = pb.LoginOk(m2=m2, session=token)
        if not a.get("no_user"):
            ok.user.name = a["name"]
        self.logged_in(rid, a["name"], ok)

    def logged_in(self, rid, name, ok):
        with lock:
            self.user = name
            self.answer(rid, login_ok=ok)
            snap = pb.LobbySnapshot()
            snap.chat.extend(chat)
            for c in clients:
                snap.online.add(name=c.user)
            snap.online.add(name=name)
            for p in privates:
                if p.to.lower() == name.lower() or getattr(p, "from").lower() == name.lower():
                    snap.private.add().CopyFrom(p)
            for g in games.values():
                if g.public and g.state == pb.GAME_STATE_OPEN:
                    snap.games.add().CopyFrom(g.info())
            self.send(pb.Envelope(snapshot=snap))
            for c in clients:
                c.send(pb.Envelope(user_online=pb.UserOnline(user=pb.User(name=name))))
            if self not in clients:
                clients.append(self)

    def ok(self, rid):
        self.answer(rid, ok=pb.Ok())

    def on_other(self, rid, e):
        self.error(rid, pb.ERROR_CODE_BAD_REQUEST, "Unknown request.")
        return True

    def on_logout(self, rid, e):
        self.ok(rid)
        return True

    def on_say(self, rid, e):
        text = e.say.text
        if text.startswith("!push "):
            # The push goes first, so it is queued when the say returns.
            raw = bytes.fromhex(text[6:])
            with self.wlock:
                self.sock.sendall(struct.pack(">I", len(raw)) + raw)
            self.ok(rid)
            return True
        if text.startswith("!flood "):
            n, hexed = text[7:].split(" ", 1)
            self.ok(rid)
            raw = bytes.fromhex(hexed)
            frame = struct.pack(">I", len(raw)) + raw
            with self.wlock:
                self.sock.sendall(frame * int(n))
            return True
        if text.startswith("!late "):
            ms = int(text[6:])
            threading.Timer(ms / 1000.0, self.ok, args=(rid,)).start()
            return True
        if text == "!cut":
            return False
        if text == "!silent":
            return True
        with lock:
            counters["chat"] += 1
            line = pb.ChatLine(id=counters["chat"], user=self.user, text=text,
                               time_ms=int(time.time() * 1000))
            chat.append(line)
            self.ok(rid)
            for c in clients:
                c.send(pb.Envelope(chat=line))
        return True

    def on_whisper(self, rid, e):
        to = accounts.get(e.whisper.to.lower())
        if to is None:
            self.error(rid, pb.ERROR_CODE_NO_SUCH_USER, "No such user.")
            return True
        with lock:
            key = tuple(sorted([self.user.lower(), to["name"].lower()]))
            line_ids[key] = line_ids.get(key, 0) + 1
            line = pb.PrivateLine(id=line_ids[key], to=to["name"], text=e.whisper.text,
                                  time_ms=int(time.time() * 1000), unread=True)
            setattr(line, "from", self.user)
            privates.append(line)
            self.ok(rid)
            for c in clients:
                if c.user.lower() in key:
                    c.send(pb.Envelope(private=line))
        return True

    def on_read_private(self, rid, e):
        with lock:
            for p in privates:
                if (getattr(p, "from").lower() == getattr(e.read_private, "from").lower()
                        and p.to.lower() == self.user.lower() and p.id <= e.read_private.up_to):
                    p.unread = False
        self.ok(rid)
        return True

    def game_update(self, g):
        up = pb.Envelope(game_update=pb.GameUpdate(game=g.info()))
        if g.state == pb.GAME_STATE_OPEN and g.public:
            targets = clients
        else:
            targets = [c for c in clients if c.game is g]
        for c in targets:
            c.send(up)

    def on_create_game(self, rid, e):
        with lock:
            if self.game is not None:
                self.error(rid, pb.ERROR_CODE_BAD_REQUEST, "Leave your game first.")
                return True
            counters["game"] += 1
            g = Game("g%d" % counters["game"], e.create_game.description,
                     getattr(e.create_game, "public"), self.user)
            games[g.id] = g
            self.game, self.net_id = g, 1
            g.next_id = 2
            g.members[1] = self
            self.answer(rid, game_joined=g.joined(1))
            self.game_update(g)
        return True

    def on_join_game(self, rid, e):
        with lock:
            g = games.get(e.join_game.game)
            if g is None:
                self.error(rid, pb.ERROR_CODE_NO_SUCH_GAME, "There is no such game.")
                return True
            if not g.open:
                self.error(rid, pb.ERROR_CODE_GAME_CLOSED, "The game is closed.")
                return True
            nid = g.next_id
            g.next_id += 1
            g.gen += 1
            g.members[nid] = self
            self.game, self.net_id = g, nid
            self.answer(rid, game_joined=g.joined(nid))
            others = {k: v for k, v in g.members.items() if v is not self}
            e2 = pb.Envelope()
            e2.members.generation = g.gen
            e2.members.open = g.open
            e2.members.ids.extend(sorted(g.members))
            for c in others.values():
                c.send(e2)
            self.game_update(g)
        return True

    def on_leave_game(self, rid, e):
        with lock:
            g = self.game
            if g is not None:
                del g.members[self.net_id]
                self.game, self.net_id = None, 0
                g.gen += 1
                g.members_push()
                if not g.members:
                    del games[g.id]
                    for c in clients:
                        c.send(pb.Envelope(game_removed=pb.GameRemoved(id=g.id)))
            self.ok(rid)
        return True

    def on_start_game(self, rid, e):
        with lock:
            g = self.game
            if g is None:
                self.error(rid, pb.ERROR_CODE_NO_SUCH_GAME, "You are in no game.")
                return True
            g.state = pb.GAME_STATE_STARTED
            g.open = False
            g.gen += 1
            self.ok(rid)
            g.members_push()
            self.game_update(g)
            for c in clients:
                if c.game is not g:
                    c.send(pb.Envelope(game_removed=pb.GameRemoved(id=g.id)))
        return True

    def on_set_open(self, rid, e):
        with lock:
            g = self.game
            if g is None:
                self.error(rid, pb.ERROR_CODE_NO_SUCH_GAME, "You are in no game.")
                return True
            g.open = e.set_open.open
            g.gen += 1
            self.ok(rid)
            g.members_push()
        return True

    def on_continue_game(self, rid, e):
        self.ok(rid)
        return True

    def record(self, rid, e):
        with lock:
            counters["report"] += 1
            path = os.path.join(cfg["record"], "report-%d.bin" % counters["report"])
            with open(path + ".tmp", "wb") as f:
                f.write(e.SerializeToString())
            os.rename(path + ".tmp", path)
        self.ok(rid)
        return True

    on_crash_report = record
    on_desync_report = record

    def on_frame(self, rid, e):
        with lock:
            g = self.game
            if g is None:
                return True
            f = pb.GameFrame()
            f.CopyFrom(e.frame)
            setattr(f, "from", self.net_id)
            out = pb.Envelope(frame=f)
            for nid, c in g.members.items():
                if (f.to == BROADCAST and c is not self) or nid == f.to:
                    c.send(out)
        return True


def main():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cfg["cert"], cfg["key"])
    ls = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ls.bind(("127.0.0.1", 0))
    ls.listen(16)
    print(ls.getsockname()[1], flush=True)
    while True:
        s, _ = ls.accept()
        s = ctx.wrap_socket(s, server_side=True, do_handshake_on_connect=False)
        threading.Thread(target=Conn(s).serve, daemon=True).start()


main()
