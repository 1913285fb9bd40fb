#!/usr/bin/python3
"""The customer-service account of the sending test: the service addresses it as a host of its
own ("<name>.<domain>"), so on the Prosody stand-in it is an external component (slixmpp).

    customer_service_peer.py <count> <component port> <jid> <secret> <properties namespace>
        Connects, prints "ready" on a line of its own, then prints each of the next <count>
        messages as one JSON line: stanza attributes, body and {name: value} of its properties,
        read with ElementTree from the raw stanza. Exits 0 when all came.
"""

import asyncio
import logging
import os
import sys

import slixmpp

# The messages are read and printed as the control-message tests' peer does.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '..', 'session', 'traffic'))
from control_peer import printer, wait  # noqa: E402

TIMEOUT = 60


def main():
    count, port, jid, secret, ns = sys.argv[1:6]
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = loop.create_future()

    component = slixmpp.ComponentXMPP(jid, secret, '127.0.0.1', int(port))
    component.add_event_handler('session_start', lambda _: print('ready', flush=True))
    component.add_event_handler('message', printer(ns, int(count), done))
    component.connect()
    return wait(component, loop, done, TIMEOUT)


if __name__ == '__main__':
    sys.exit(main())
