"""The other end of the program's single-instance socket, byte for byte (AF_UNIX).

    instance_peer.py client <path> <step>...
        Steps, in order: "connect:<c>" opens client <c>; "send:<c>:<text>" writes the text
        (as UTF-8, nothing added); "flood:<c>:<n>" writes n bytes "x"; "answer:<c>" reads until an answer "RES:<digits>;" and
        prints "<c> <answer>"; "eof:<c>" reads until the other end closes and prints
        "<c> eof <what came>"; "close:<c>" closes it.
        With "--as-nobody" first, it runs as the user nobody (when started as root).
    instance_peer.py server <path> <answer> [--as-nobody]
        Listens at the path, prints "listening", then for each connection reads until
        "CMD:show;" (or the end), prints "received <bytes as Python literal>", writes the
        answer when it is not "-" and closes. When its standard input ends it prints
        "connections <count>" and exits. The socket file stays.
    instance_peer.py stale <path>
        Listens at the path and exits at once: the socket file stays with nobody behind it.
"""

import os
import re
import select
import socket
import sys

NOBODY = 65534
ANSWER = re.compile(rb"RES:\d+;")


def drop_to_nobody():
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)


def client(path, steps):
    sockets = {}
    pending = {}  # what each client read beyond the answers taken so far
    for step in steps:
        kind, _, rest = step.partition(":")
        if kind == "connect":
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            sockets[rest] = s
            pending[rest] = b""
        elif kind == "send":
            name, _, text = rest.partition(":")
            try:
                sockets[name].sendall(text.encode("utf-8"))
            except (BrokenPipeError, ConnectionResetError):
                pass  # refused: what the other end did shows in the next step
        elif kind == "flood":
            name, _, count = rest.partition(":")
            try:
                sockets[name].sendall(b"x" * int(count))
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif kind == "answer":
            while not ANSWER.search(pending[rest]):
                chunk = sockets[rest].recv(4096)
                if not chunk:
                    break
                pending[rest] += chunk
            match = ANSWER.search(pending[rest])
            if match:
                pending[rest] = pending[rest][match.end():]
            print(rest, match.group(0).decode() if match else "none", flush=True)
        elif kind == "eof":
            got = pending[rest]
            while True:
                try:
                    chunk = sockets[rest].recv(4096)
                except ConnectionResetError:
                    chunk = b""
                if not chunk:
                    break
                got += chunk
            print(rest, "eof", repr(got), flush=True)
        elif kind == "close":
            sockets.pop(rest).close()
        else:
            sys.exit("unknown step " + step)


def server(path, answer):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    print("listening", flush=True)
    count = 0
    while True:
        ready, _, _ = select.select([listener, sys.stdin], [], [])
        if listener in ready:
            connection, _ = listener.accept()
            count += 1
            got = b""
            while b"CMD:show;" not in got:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                got += chunk
            print("received", repr(got), flush=True)
            if answer != "-":
                connection.sendall(answer.encode())
            connection.close()
        if sys.stdin in ready and not sys.stdin.buffer.read1(4096):
            break
    print("connections", count, flush=True)


def stale(path):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(1)
    listener.close()


def main(args):
    as_nobody = "--as-nobody" in args
    args = [a for a in args if a != "--as-nobody"]
    if as_nobody:
        drop_to_nobody()
    mode, path = args[0], args[1]
    if mode == "client":
        client(path, args[2:])
    elif mode == "server":
        server(path, args[2])
    elif mode == "stale":
        stale(path)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main(sys.argv[1:])
