#!/usr/bin/env python3
"""An independent reader and writer of the local container format, built from hashlib
(MD5, SHA-1, PBKDF2) and AES-ECB of python3-cryptography composed into IGE.

  localfile_tool.py read  <path> <passcode hex> <salt hex>
      prints JSON: version, the data section's arrays (hex), the block's payload (hex)
  localfile_tool.py readraw <path> <local key hex> <array index>
      the same for the array at that index, decrypted with a raw 256-byte local key
  localfile_tool.py write <path> <passcode hex> <salt hex> <payload hex>
      writes a container holding the salt and one encrypted block of the payload
"""
import hashlib
import json
import os
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

MAGIC = b"ZDF$"
VERSION = 20218


def local_key(passcode, salt):
    return hashlib.pbkdf2_hmac("sha1", passcode, salt, 4000 if passcode else 4, 256)


def aes_params(k, m):
    x = 8
    a = hashlib.sha1(m + k[x:x + 32]).digest()
    b = hashlib.sha1(k[x + 32:x + 48] + m + k[x + 48:x + 64]).digest()
    c = hashlib.sha1(k[x + 64:x + 96] + m).digest()
    d = hashlib.sha1(m + k[x + 96:x + 128]).digest()
    return a[0:8] + b[8:20] + c[4:16], a[8:20] + b[0:8] + c[16:20] + d[0:8]


def xor(p, q):
    return bytes(i ^ j for i, j in zip(p, q))


def ige(data, key, iv, encrypt):
    cipher = Cipher(algorithms.AES(key), modes.ECB())
    op = cipher.encryptor() if encrypt else cipher.decryptor()
    prev_cipher, prev_plain = iv[:16], iv[16:]
    out = bytearray()
    for i in range(0, len(data), 16):
        block = data[i:i + 16]
        if encrypt:
            y = xor(op.update(xor(block, prev_cipher)), prev_plain)
            prev_plain, prev_cipher = block, y
            out += y
        else:
            x = xor(op.update(xor(block, prev_plain)), prev_cipher)
            prev_cipher, prev_plain = block, x
            out += x
    return bytes(out)


def read(path, passcode, salt, index=-1, raw_key=None):
    raw = open(path, "rb").read()
    if raw[:4] != MAGIC:
        raise SystemExit("bad magic")
    version = struct.unpack("<i", raw[4:8])[0]
    if version > VERSION:
        raise SystemExit("version too big")
    section, sign = raw[8:-16], raw[-16:]
    check = hashlib.md5(section + struct.pack("<i", len(section)) + struct.pack("<i", version) + MAGIC)
    if check.digest() != sign:
        raise SystemExit("checksum mismatch")
    arrays, pos = [], 0
    while pos < len(section):
        (n,) = struct.unpack(">I", section[pos:pos + 4])
        pos += 4
        if n == 0xFFFFFFFF:
            arrays.append(None)
            continue
        arrays.append(section[pos:pos + n])
        pos += n
    block = arrays[index]
    m, body = block[:16], block[16:]
    key, iv = aes_params(raw_key if raw_key is not None else local_key(passcode, salt), m)
    plain = ige(body, key, iv, False)
    if hashlib.sha1(plain).digest()[:16] != m:
        raise SystemExit("sha1 mismatch")
    (length,) = struct.unpack("<I", plain[:4])
    if not (4 <= length <= len(plain) and length > len(plain) - 16):
        raise SystemExit("bad length")
    return {
        "version": version,
        "arrays": [None if a is None else a.hex() for a in arrays],
        "payload": plain[4:length].hex(),
    }


def write(path, passcode, salt, payload):
    plain = struct.pack("<I", 4 + len(payload)) + payload
    plain += os.urandom(-len(plain) % 16)
    m = hashlib.sha1(plain).digest()[:16]
    key, iv = aes_params(local_key(passcode, salt), m)
    block = m + ige(plain, key, iv, True)
    section = b"".join(struct.pack(">I", len(a)) + a for a in (salt, block))
    sign = hashlib.md5(section + struct.pack("<i", len(section)) + struct.pack("<i", VERSION) + MAGIC)
    with open(path, "wb") as f:
        f.write(MAGIC + struct.pack("<i", VERSION) + section + sign.digest())


if __name__ == "__main__":
    if sys.argv[1] == "readraw":
        print(json.dumps(read(sys.argv[2], b"", b"", int(sys.argv[4]), bytes.fromhex(sys.argv[3]))))
        sys.exit(0)
    cmd, path, passcode, salt = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3]), bytes.fromhex(sys.argv[4])
    if cmd == "read" and len(sys.argv) > 5:
        print(json.dumps(read(path, passcode, salt, int(sys.argv[5]))))
    elif cmd == "read":
        print(json.dumps(read(path, passcode, salt)))
    else:
        write(path, passcode, salt, bytes.fromhex(sys.argv[5]))
