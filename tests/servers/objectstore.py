#!/usr/bin/env python3
"""An HTTPS object store on 127.0.0.1 for the cloud upload and download tests.

It takes the form upload (parts "token", "key", "file" posted to "/"), chunk posts to
"/<fid>" and manifest posts to "/<fid>?cm=true", assembles objects from manifests and serves
them on GET. Per path it can answer a status, hang, redirect (also in a loop) or omit the
length; a form upload also meets the rule of the object it names. Forms are read as they
arrive, so that a large file costs little more than its one copy. Control is by JSON lines on
standard input, each acknowledged with "ok"; every request is reported on standard output as
"request <json>" once answered or hung. With --folder, every object is also kept there as a
file (its path percent-encoded as the name) and read back at start.
"""

import argparse
import base64
import email.parser
import email.policy
import json
import os
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, unquote, quote

LOCK = threading.Lock()
OUT_LOCK = threading.Lock()
OBJECTS = {}      # path without query -> bytes
BEHAVIOURS = {}   # path without query -> dict
STOP = threading.Event()
SETTINGS = {"bodies": True}  # whether recorded requests carry their bodies and parts' data
FOLDER = [None]   # where objects are kept as files, or None


def keep(path, data):
    """Stores an object (the caller holds LOCK), in the folder too when there is one."""
    OBJECTS[path] = data
    if FOLDER[0] is not None:
        name = os.path.join(FOLDER[0], quote(path, safe=""))
        with open(name + ".part", "wb") as out:
            out.write(data)
        os.replace(name + ".part", name)


def load_folder():
    for name in os.listdir(FOLDER[0]):
        if name.endswith(".part"):
            continue
        with open(os.path.join(FOLDER[0], name), "rb") as stored:
            OBJECTS[unquote(name)] = stored.read()


def emit(line):
    with OUT_LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


BLOCK = 1 << 20


def boundary_of(content_type):
    """The boundary of a multipart content type, read by Python's own header parser."""
    if not content_type or not content_type.startswith("multipart/"):
        return None
    header = email.parser.BytesHeaderParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n")
    boundary = header.get_param("boundary")
    return boundary.encode("latin-1") if boundary else None


def part_record(head, data):
    """One part: its headers read by Python's own header parser, its bytes as sent."""
    header = email.parser.BytesHeaderParser(policy=email.policy.HTTP).parsebytes(head + b"\r\n")
    return {
        "disposition": str(header.get("Content-Disposition", "")),
        "name": header.get_param("name", header="content-disposition"),
        "filename": header.get_filename(),
        "data": data,
    }


def read_form(rfile, length, boundary, keep):
    """Reads a multipart body of `length` bytes from `rfile` in large blocks, scanning for the
    delimiters as it goes, so that a large file costs one copy into its part and nothing
    more. Returns (parts or None when malformed, the raw body when `keep`, else b"")."""
    delimiter = b"\r\n--" + boundary
    raw = bytearray() if keep else None
    buf = bytearray(b"\r\n")  # the first delimiter has no line break before it
    parts = []
    state = "preamble"
    head = b""
    data = bytearray()
    remaining = length
    ended = False
    while True:
        progressed = True
        while progressed and not ended:
            progressed = False
            if state == "preamble":
                at = buf.find(delimiter)
                if at >= 0:
                    del buf[:at + len(delimiter)]
                    state = "after"
                    progressed = True
                elif len(buf) > len(delimiter):
                    del buf[:len(buf) - len(delimiter)]
            elif state == "after":
                if len(buf) >= 2:
                    if buf[:2] == b"--":
                        ended = True
                    elif buf[:2] == b"\r\n":
                        del buf[:2]
                        state = "head"
                        progressed = True
                    else:
                        return None, b""
            elif state == "head":
                at = buf.find(b"\r\n\r\n")
                if at >= 0:
                    head = bytes(buf[:at + 2])
                    del buf[:at + 4]
                    data = bytearray()
                    state = "data"
                    progressed = True
            elif state == "data":
                at = buf.find(delimiter)
                if at >= 0:
                    with memoryview(buf) as view:
                        data += view[:at]
                    del buf[:at + len(delimiter)]
                    parts.append(part_record(head, data))
                    data = bytearray()
                    state = "after"
                    progressed = True
                elif len(buf) > len(delimiter):
                    # All but what could be the start of a delimiter is the part's.
                    cut = len(buf) - len(delimiter)
                    with memoryview(buf) as view:
                        data += view[:cut]
                    del buf[:cut]
        if remaining <= 0:
            break
        block = rfile.read(min(BLOCK, remaining))
        if not block:
            return None, b""
        remaining -= len(block)
        if keep:
            raw += block
        buf += block
    if not ended:
        return None, bytes(raw) if keep else b""
    return parts, bytes(raw) if keep else b""


def part_bytes(parts, name):
    for part in parts or []:
        if part["name"] == name:
            return part["data"]
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body, parts, status):
        bodies = SETTINGS["bodies"]
        if parts:
            parts = [dict(p, data=base64.b64encode(p["data"]).decode("ascii") if bodies else "")
                     for p in parts]
        if not bodies:
            body = b""
        emit("request " + json.dumps({
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": base64.b64encode(body).decode("ascii"),
            "parts": parts,
            "status": status,
        }))

    def answer(self, status, body=b"", headers=None, length=True):
        self.send_response(status)
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def behaviour(self, path):
        with LOCK:
            rule = BEHAVIOURS.get(path)
            if rule is None:
                return None
            if "times" in rule:
                rule["times"] -= 1
                if rule["times"] <= 0:
                    del BEHAVIOURS[path]
            return dict(rule)

    def special(self, path, body, parts):
        rule = self.behaviour(path)
        if rule is None:
            return False
        if rule.get("hang"):
            self.record(body, parts, 0)
            STOP.wait()
            self.close_connection = True
            return True
        if rule.get("loop"):
            self.record(body, parts, 302)
            self.answer(302, headers={"Location": self.path})
            return True
        if "redirect" in rule:
            self.record(body, parts, 302)
            self.answer(302, headers={"Location": rule["redirect"]})
            return True
        if "status" in rule:
            self.record(body, parts, rule["status"])
            self.answer(rule["status"], b"{}", {"Content-Type": "application/json"})
            return True
        return False

    def do_GET(self):
        split = urlsplit(self.path)
        path = unquote(split.path)
        if self.special(path, b"", None):
            return
        rule = BEHAVIOURS.get("*nolength*" + path)
        with LOCK:
            data = OBJECTS.get(path)
        if data is None:
            self.record(b"", None, 404)
            self.answer(404)
            return
        self.record(b"", None, 200)
        self.answer(200, data, {"Content-Type": "application/octet-stream"},
                    length=rule is None)

    def do_POST(self):
        split = urlsplit(self.path)
        path = unquote(split.path)
        length = int(self.headers.get("Content-Length") or 0)
        boundary = boundary_of(self.headers.get("Content-Type"))
        if boundary is None:
            body = self.rfile.read(length) if length else b""
            parts = None
        else:
            parts, body = read_form(self.rfile, length, boundary, SETTINGS["bodies"])
        if self.special(path, body, parts):
            return
        # A form upload also meets the rule of the object it names.
        key = part_bytes(parts, "key") if path == "/" else None
        if key is not None and self.special("/" + key.decode("utf-8", "replace"), body, parts):
            return
        data = part_bytes(parts, "file")
        if data is None:
            self.record(body, parts, 400)
            self.answer(400)
            return
        if path == "/":
            key = part_bytes(parts, "key")
            if key is None or part_bytes(parts, "token") is None:
                self.record(body, parts, 400)
                self.answer(400)
                return
            path = "/" + key.decode("utf-8")
        elif split.query == "cm=true":
            try:
                manifest = json.loads(data)
                assembled = bytearray(manifest["size"])
                with LOCK:
                    for chunk in manifest["chunks"]:
                        piece = OBJECTS["/" + chunk["fid"]]
                        if len(piece) != chunk["size"]:
                            raise ValueError("chunk size")
                        assembled[chunk["offset"]:chunk["offset"] + chunk["size"]] = piece
                data = bytes(assembled)
            except (ValueError, KeyError, TypeError):
                self.record(body, parts, 400)
                self.answer(400)
                return
        with LOCK:
            keep(path, data)
        self.record(body, parts, 201)
        self.answer(201, json.dumps({"size": len(data)}).encode(),
                    {"Content-Type": "application/json"})


def control():
    for line in sys.stdin:
        command = json.loads(line)
        with LOCK:
            if "bodies" in command:
                SETTINGS["bodies"] = bool(command["bodies"])
            if command.get("clear"):
                BEHAVIOURS.clear()
            elif "path" in command:
                rule = dict(command)
                path = rule.pop("path")
                if rule.pop("nolength", False):
                    BEHAVIOURS["*nolength*" + path] = {}
                else:
                    BEHAVIOURS[path] = rule
            if "put" in command:
                keep(command["put"], base64.b64decode(command["data"]))
            if "get" in command:
                data = OBJECTS.get(command["get"])
                emit("object " + ("none" if data is None
                                  else base64.b64encode(data).decode("ascii")))
        emit("ok")
    STOP.set()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--folder")
    args = parser.parse_args()
    if args.folder:
        os.makedirs(args.folder, exist_ok=True)
        FOLDER[0] = args.folder
        load_folder()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    emit("port %d" % server.server_address[1])
    control()
    server.shutdown()


if __name__ == "__main__":
    main()
