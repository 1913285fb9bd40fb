#!/usr/bin/python3
"""The other account of the control-message tests, an independent XMPP peer on slixmpp.

    control_peer.py <count> <port> <jid> <password> <ca file> <properties namespace>
        Signs in, prints "ready" on a line of its own, then prints each of the next <count>
        messages as one JSON line: stanza attributes, body and {name: value} of its
        properties, read with ElementTree from the raw stanza. Exits 0 when all came.
"""

import asyncio
import json
import logging
import ssl
import sys

import slixmpp

TIMEOUT = 60


def tls_client(jid, password, cafile):
    """A slixmpp client that trusts the test CA (the server's name is 127.0.0.1)."""
    client = slixmpp.ClientXMPP(jid, password)
    context = ssl.create_default_context(cafile=cafile)
    context.check_hostname = False
    client.ssl_context = context
    return client


def describe(raw, ns):
    """Stanza attributes, body and {name: value} of the properties of a raw message."""
    properties = {}
    found = raw.find('{%s}properties' % ns)
    if found is not None:
        for prop in found.findall('{%s}property' % ns):
            name = prop.find('{%s}name' % ns)
            value = prop.find('{%s}value' % ns)
            properties[name.text or ''] = value.text or ''
    body = raw.find('{jabber:client}body')
    if body is None:
        body = raw.find('{jabber:component:accept}body')
    return {'from': raw.get('from'), 'to': raw.get('to'), 'id': raw.get('id'),
            'type': raw.get('type'), 'body': body.text if body is not None else None,
            'properties': properties}


def printer(ns, count, done):
    """A message handler that prints each message as one JSON line (describe) and sets done's
    result once count messages came."""
    seen = []

    def on_message(message):
        print(json.dumps(describe(message.xml, ns), ensure_ascii=False), flush=True)
        seen.append(1)
        if len(seen) >= count and not done.done():
            done.set_result(True)

    return on_message


def run(client, loop, done, port, limit):
    """Connects, waits for done's result (False after limit seconds), signs off; exit code."""
    client.connect(address=('127.0.0.1', int(port)))
    return wait(client, loop, done, limit)


def wait(client, loop, done, limit):
    """Waits for done's result (False after limit seconds) and signs off; the exit code."""
    try:
        ok = loop.run_until_complete(asyncio.wait_for(done, limit))
    except asyncio.TimeoutError:
        ok = False
    client.disconnect()
    loop.run_until_complete(asyncio.sleep(0.2))
    return 0 if ok else 1


def main():
    count, port, jid, password, cafile, ns = sys.argv[1:7]
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = loop.create_future()

    client = tls_client(jid, password, cafile)

    def on_session_start(_):
        client.send_presence()
        print('ready', flush=True)

    client.add_event_handler('session_start', on_session_start)
    client.add_event_handler('message', printer(ns, int(count), done))
    client.add_event_handler('failed_auth', lambda _: done.done() or done.set_result(False))
    return run(client, loop, done, port, TIMEOUT)


if __name__ == '__main__':
    sys.exit(main())
