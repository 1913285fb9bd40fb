#!/usr/bin/env python3
"""Reads the stored messages of a closed message database without the program's code:
plyvel opens the leveldb folder, `openssl enc -d -sm4-cbc` decrypts each value under the
database key, and the Qt data stream form of the value (type number, null flag, data) is
decoded here. Prints JSON {key: value} of every key that starts with "message:".

Arguments: the database folder, the 32-byte database key in hex."""
import json
import struct
import subprocess
import sys

import plyvel


def sm4_decrypt(data, key):
    return subprocess.run(
        ["openssl", "enc", "-d", "-sm4-cbc", "-K", key[:32], "-iv", key[32:64]],
        input=data, capture_output=True, check=True).stdout


def read_string(data, pos):
    (length,) = struct.unpack_from(">I", data, pos)
    pos += 4
    if length == 0xFFFFFFFF:
        return None, pos
    return data[pos:pos + length].decode("utf-16-be"), pos + length


def read_variant(data):
    (kind,) = struct.unpack_from(">I", data, 0)
    pos = 5  # type number, null flag
    if kind == 1:  # bool
        return bool(data[pos])
    if kind == 2:  # int
        return struct.unpack_from(">i", data, pos)[0]
    if kind == 4:  # qlonglong
        return struct.unpack_from(">q", data, pos)[0]
    if kind == 5:  # qulonglong
        return struct.unpack_from(">Q", data, pos)[0]
    if kind == 10:  # QString
        return read_string(data, pos)[0]
    if kind == 11:  # QStringList
        (count,) = struct.unpack_from(">I", data, pos)
        pos += 4
        items = []
        for _ in range(count):
            item, pos = read_string(data, pos)
            items.append(item)
        return items
    return {"unread type": kind}


db = plyvel.DB(sys.argv[1], create_if_missing=False)
try:
    records = {}
    for key, value in db:
        name = key.decode("utf-8")
        if name.startswith("message:"):
            records[name] = read_variant(sm4_decrypt(value, sys.argv[2]))
    print(json.dumps(records))
finally:
    db.close()
