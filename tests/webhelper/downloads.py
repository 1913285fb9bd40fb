#!/usr/bin/python3
# Writes a "getFileListRes" answer as the main program sends it: {"key": <key>, "data":
# [list entries, newest first]}, each entry with the eight members of the web-download
# history's list form. Files that exist are made in <folder>; "fileExists" is whether the
# saved file is there, as the main program checks it.
#
#     downloads.py <key> <folder>
import datetime
import json
import os
import sys


def at(month, day, hour, minute=0):
    return int(datetime.datetime(2024, month, day, hour, minute).timestamp() * 1000)


# key, name, created, size, status (1 running, 2 finished, 3 failed), offset, saved file
DOWNLOADS = [
    ("a1" * 16, "quarterly-report-of-the-northern-region-final.pdf", at(3, 5, 15), 1000000,
     1, 453000, None),
    ("b2" * 16, "photo.png", at(3, 5, 11, 30), 2048, 2, 2048, "photo.png"),
    ("c3" * 16, "notes.txt", at(3, 4, 18), 5000, 2, 5000, "gone/notes.txt"),
    ("d4" * 16, "setup.zip", at(3, 4, 9, 30), 0, 3, 0, None),
    ("e5" * 16, "talk.mp4", at(3, 1, 8), 734003200, 2, 734003200, "talk.mp4"),
]


def main():
    key, folder = sys.argv[1], sys.argv[2]
    data = []
    for file_key, name, created, size, status, offset, saved in DOWNLOADS:
        exists = False
        if saved is not None:
            path = os.path.join(folder, saved)
            if not saved.startswith("gone/"):
                with open(path, "wb") as out:
                    out.write(b"x" * 16)
            exists = os.path.exists(path)
        data.append({"key": file_key, "name": name, "createTime": created,
                     "updateTime": created, "fileSize": size, "status": status,
                     "downloadOffset": offset, "fileExists": exists})
    sys.stdout.write(json.dumps({"key": key, "data": data}, separators=(",", ":")))


main()
