#!/usr/bin/env python3
"""The chat-list order computed with plain integers, as a reference for the history model.

Reads lines "<index> <top order> <unix seconds> <sequence>" on stdin and prints the indexes,
highest key first: the key is the top order in bits 63-48, the seconds (held within
0 .. 2^32 - 1) in bits 47-16 and the sequence in bits 15-0.
"""
import sys

rows = []
for line in sys.stdin:
    if not line.strip():
        continue
    index, top, seconds, sequence = (int(v) for v in line.split())
    seconds = min(max(seconds, 0), 2**32 - 1)
    key = ((top & 0xFFFF) << 48) | (seconds << 16) | (sequence & 0xFFFF)
    rows.append((key, index))
rows.sort(reverse=True)
print(" ".join(str(index) for _, index in rows))
