#!/usr/bin/python3
# Serves the files of a folder on several ports of 127.0.0.1 at once, each plain HTTP or
# HTTPS with a given certificate and key, and writes one line per request to standard
# output: "request <port> <Host header> <path> <X-Access-Token or ->". First it writes
# "ready <port>..." with the ports it listens on, in the order of the arguments. Every answer
# forbids caching, so that each load of a page is a request here: a web engine keeps its disk
# cache across the processes of one test run and would otherwise serve a page again itself.
#
#     webpages.py <folder> <server>...     server: "plain" or "tls:<certificate>:<key>"
#
# It ends when its standard input closes.
import functools
import http.server
import ssl
import sys
import threading


_output = threading.Lock()


def report(line):
    # Requests are answered in threads of their own: each line goes out whole, never
    # interleaved with another thread's (print writes the text and its end apart).
    with _output:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        token = self.headers.get("X-Access-Token")
        report("request %d %s %s %s" % (self.server.server_address[1], self.headers.get("Host"),
                                        self.path, token if token is not None else "-"))
        super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    # A client that refuses the certificate or drops a connection is no error of the test.
    def handle_error(self, request, client_address):
        pass


def main():
    folder = sys.argv[1]
    servers = []
    for spec in sys.argv[2:]:
        server = Server(
            ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
        if spec.startswith("tls:"):
            _, certificate, key = spec.split(":", 2)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificate, key)
            # The handshake runs in the request's thread, so a client that refuses the
            # certificate does not hold up the others.
            server.socket = context.wrap_socket(server.socket, server_side=True,
                                                do_handshake_on_connect=False)
        servers.append(server)
        threading.Thread(target=server.serve_forever, daemon=True).start()
    report("ready " + " ".join(str(s.server_address[1]) for s in servers))
    sys.stdin.read()
    for server in servers:
        server.shutdown()


main()
