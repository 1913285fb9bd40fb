#!/usr/bin/env python3
"""An HTTPS object store on 127.0.0.1 for the cloud upload and download tests.

It takes the form upload (parts "token", "key", "file" posted to "/"), chunk posts to
"/<fid>" and manifest posts to "/<fid>?cm=true", assembles objects from manifests and serves
them on GET. Per path it can answer a status, hang, redirect (also in a loop) or omit the
length. Control is by JSON lines on standard input, each acknowledged with "ok"; every
request is reported on standard output as "request <json>" once answered or hung.
"""

import argparse
import base64
import email.parser
import email.policy
import json
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, unquote

LOCK = threading.Lock()
OUT_LOCK = threading.Lock()
OBJECTS = {}      # path without query -> bytes
BEHAVIOURS = {}   # path without query -> dict
STOP = threading.Event()
SETTINGS = {"bodies": True}  # whether recorded requests carry their bodies and parts' data


def emit(line):
    with OUT_LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def parse_form(content_type, body):
    """The parts of a multipart body, read by Python's own email parser."""
    if not content_type or not content_type.startswith("multipart/"):
        return None
    raw = b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(raw)
    if not message.is_multipart():
        return None
    parts = []
    for part in message.iter_parts():
        disposition = part.get("Content-Disposition", "")
        parts.append({
            "disposition": str(disposition),
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "data": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
        })
    return parts


def part_bytes(parts, name):
    for part in parts or []:
        if part["name"] == name:
            return base64.b64decode(part["data"])
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body, parts, status):
        if not SETTINGS["bodies"]:
            body = b""
            parts = [dict(p, data="") for p in parts] if parts else parts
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

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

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
        body = self.read_body()
        parts = parse_form(self.headers.get("Content-Type"), body)
        if self.special(path, body, parts):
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
            OBJECTS[path] = data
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
                OBJECTS[command["put"]] = base64.b64decode(command["data"])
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
    args = parser.parse_args()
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
