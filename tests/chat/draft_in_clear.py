#!/usr/bin/env python3
"""Counts the files under a folder that hold a text in clear: UTF-8, UTF-16 in either byte
order (the toolkit's own string serialisation is UTF-16 big-endian). Prints the count."""
import os
import sys


def main():
    folder, text = sys.argv[1], sys.argv[2]
    forms = [text.encode("utf-8"), text.encode("utf-16-le"), text.encode("utf-16-be")]
    found = 0
    for root, _dirs, files in os.walk(folder):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            if any(form in data for form in forms):
                found += 1
                print("in clear: " + os.path.join(root, name), file=sys.stderr)
    print(found)


if __name__ == "__main__":
    main()
