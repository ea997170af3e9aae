#!/usr/bin/env python3
"""Writes system.dat, the demonstration installation's user file.

Layout (little-endian): record count (uint16), then 48 bytes per user: name (30 bytes) and
password (10 bytes), each a zero-terminated Windows-1252 text with every byte inverted, blocked
(int32, 0 free) and level (int32: 0 administrator, 1, 2). Passwords are stored in upper case.
"""
import os
import struct
import sys

USERS = [
    # name, password, blocked, level
    ("Verwalter", "NORVI", 0, 0),
    ("Bediener", "ANLAGE", 0, 2),
]


def field(text, size):
    raw = text.encode("cp1252")
    if len(raw) > size or b"\0" in raw:
        raise ValueError("%r does not fit %d bytes" % (text, size))
    raw = raw.ljust(size, b"\0")
    return bytes(~b & 0xFF for b in raw)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "system.dat")
    data = struct.pack("<H", len(USERS))
    for name, password, blocked, level in USERS:
        data += field(name, 30) + field(password.upper(), 10) + struct.pack("<ii", blocked, level)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
