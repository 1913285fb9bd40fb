#!/usr/bin/python3
"""Memory and load check of the local service, by hand (too slow for the test suite).

    tests/servers/load_check.py <build dir> [clients=20] [messages=1000]

Starts tessaly-service with one demo account per client and that many clients of the real
session layer (tessaly-session-client), each in its own process with its own data folder.
Client i sends <messages> secure texts to client i+1 (the last to the first), twenty on
their way at a time. Each client counts the chat messages the server delivered to it by
sequence number: the check passes when every client got exactly <messages> stanzas with
the numbers 1 to <messages>, none twice, and every sender heard every reflection. Prints
the time taken and Prosody's resident memory before and after, and exits 0 on success.
Talks only to 127.0.0.1; bounded in count and time (one hour at most).
"""

import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

LIMIT = 3600


def rss_kib(pid):
    try:
        with open('/proc/%d/status' % pid) as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')
    except OSError:
        return 0.0


def prosody_pid(service_pid):
    """The Prosody process the service started: its child."""
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == service_pid:
            return int(entry)
    return 0


class Lines:
    def __init__(self, args):
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.queue.put(line.strip())
        self.queue.put(None)

    def say(self, line):
        self.process.stdin.write(line + '\n')
        self.process.stdin.flush()

    def wait(self, prefix, deadline):
        while time.time() < deadline:
            try:
                line = self.queue.get(timeout=1)
            except queue.Empty:
                continue
            if line is None:
                raise SystemExit('a process ended early')
            if line.startswith(prefix):
                return line
        raise SystemExit('no "%s" in time' % prefix)


def main():
    build = sys.argv[1]
    clients = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    messages = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    deadline = time.time() + LIMIT
    work = tempfile.mkdtemp(prefix='tessaly-load-')
    deployment = os.path.join(work, 'deployment.ini')
    service = Lines([os.path.join(build, 'tests/servers/tessaly-service'), '--deployment',
                     deployment, '--accounts', str(clients), '--group-bundles', '0'])
    accounts = []
    while True:
        line = service.wait('', deadline)
        if line.startswith('account '):
            accounts.append(line.split()[1:3])
        if line == 'ready':
            break
    program = os.path.join(build, 'tests/session/login/tessaly-session-client')
    peers = []
    for i, (user, password) in enumerate(accounts):
        peer = Lines([program, deployment, os.path.join(work, 'client-%d' % i)])
        peer.wait('ready', deadline)
        peer.say('password %s %s' % (user, password))
        peers.append(peer)
    for peer in peers:
        peer.wait('online', deadline)
        peer.say('quiet')
    pid = prosody_pid(service.process.pid)
    before = rss_kib(pid)
    cpu_before = cpu_seconds(pid)
    start = time.time()
    for i, peer in enumerate(peers):
        peer.say('send-many %s %d load%d' % (accounts[(i + 1) % clients][0], messages, i))
    failures = 0
    for i, peer in enumerate(peers):
        sent = peer.wait('sent-all ', deadline).split()
        if sent[3] != '0':
            print('client %d: %s of %d not reflected' % (i, sent[3], messages))
            failures += 1
    took = time.time() - start
    time.sleep(2)  # the last deliveries
    for i, peer in enumerate(peers):
        sender = accounts[(i - 1) % clients][0]
        peer.say('counts')
        counts = peer.wait('counts', deadline)[7:].split(',')
        mine = [c for c in counts if c.startswith(sender + ':')]
        expected = '%s:%d:%d:1-%d' % (sender, messages, messages, messages)
        if mine != [expected]:
            print('client %d received %s, expected %s' % (i, mine, expected))
            failures += 1
    after = rss_kib(pid)
    print('%d clients x %d messages in %.1f s (%.0f messages/s); prosody RSS %d -> %d KiB, '
          'CPU %.1f s' % (clients, messages, took, clients * messages / took, before, after,
                          cpu_seconds(pid) - cpu_before))
    for peer in peers:
        peer.process.stdin.close()
    for peer in peers:
        peer.process.wait(60)
    service.process.terminate()
    service.process.wait(60)
    print('%d passed, %d failed' % (clients - failures, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
