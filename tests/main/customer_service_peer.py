#!/usr/bin/python3
"""The customer-service account of the sending test: the service addresses it as a host of its
own ("<name>.<domain>"), so on the Prosody stand-in it is an external component (slixmpp).

    customer_service_peer.py <count> <component port> <jid> <secret> <properties namespace>
        Connects, prints "ready" on a line of its own, then prints each of the next <count>
        messages as one JSON line: stanza attributes, body and {name: value} of its properties,
        read with ElementTree from the raw stanza. Exits 0 when all came.
"""

import asyncio
import json
import logging
import sys

import slixmpp

TIMEOUT = 60


def describe(raw, ns):
    properties = {}
    found = raw.find('{%s}properties' % ns)
    if found is not None:
        for prop in found.findall('{%s}property' % ns):
            name = prop.find('{%s}name' % ns)
            value = prop.find('{%s}value' % ns)
            properties[name.text or ''] = value.text or ''
    body = raw.find('{jabber:component:accept}body')
    if body is None:
        body = raw.find('{jabber:client}body')
    return {'from': raw.get('from'), 'to': raw.get('to'), 'id': raw.get('id'),
            'body': body.text if body is not None else None, 'properties': properties}


def main():
    count, port, jid, secret, ns = sys.argv[1:6]
    count = int(count)
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = loop.create_future()
    seen = []

    component = slixmpp.ComponentXMPP(jid, secret, '127.0.0.1', int(port))

    def on_start(_):
        print('ready', flush=True)

    def on_message(message):
        print(json.dumps(describe(message.xml, ns), ensure_ascii=False), flush=True)
        seen.append(1)
        if len(seen) >= count and not done.done():
            done.set_result(True)

    component.add_event_handler('session_start', on_start)
    component.add_event_handler('message', on_message)
    component.connect()
    try:
        ok = loop.run_until_complete(asyncio.wait_for(done, TIMEOUT))
    except asyncio.TimeoutError:
        ok = False
    component.disconnect()
    loop.run_until_complete(asyncio.sleep(0.2))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
