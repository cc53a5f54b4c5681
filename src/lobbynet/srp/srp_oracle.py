"""The lobby server's side of the login, written apart from the client, for
the client's tests. Reads {"N", "g", "cases": [...]} as JSON on standard
input and writes, per case, x, A, B, M1 and M2 as hexadecimal. A case may
name its own B, which the client then sees in place of the server's."""

import hashlib
import json
import sys

from argon2.low_level import Type, hash_secret_raw


def main():
    req = json.load(sys.stdin)
    n = int(req["N"], 16)
    g = req["g"]
    size = (n.bit_length() + 7) // 8

    def pad(v):
        return v.to_bytes(size, "big")

    def h(*parts):
        return hashlib.sha256(b"".join(parts)).digest()

    def hint(*parts):
        return int.from_bytes(h(*parts), "big")

    k = hint(pad(n), pad(g))
    out = []
    for c in req["cases"]:
        p = c["threads"]
        m = c["memory"] - c["memory"] % (4 * p)
        m = max(m, 8 * p)
        secret = (c["user"].lower() + ":" + c["password"]).encode("utf-8")
        tag = hash_secret_raw(secret, bytes.fromhex(c["salt"]), time_cost=c["time"],
                              memory_cost=m, parallelism=p, hash_len=32, type=Type.ID,
                              version=19)
        x = int.from_bytes(tag, "big")
        v = pow(g, x, n)
        a = int(c["a"], 16)
        b = int(c["b"], 16)
        big_a = pow(g, a, n)
        big_b = (k * v + pow(g, b, n)) % n
        if "B" in c:
            # A value of the server's own choosing: the client's formula,
            # with B unreduced as it was sent.
            big_b = int(c["B"], 16)
            u = hint(pad(big_a), pad(big_b))
            s = pow((big_b - k * pow(g, x, n)) % n, a + u * x, n)
        else:
            u = hint(pad(big_a), pad(big_b))
            s = pow(big_a * pow(v, u, n) % n, b, n)
        m1 = h(pad(big_a), pad(big_b), pad(s))
        m2 = h(pad(big_a), m1, pad(s))
        out.append({"x": "%064x" % x, "A": pad(big_a).hex(), "B": pad(big_b).hex(),
                    "M1": m1.hex(), "M2": m2.hex()})
    json.dump(out, sys.stdout)


main()
