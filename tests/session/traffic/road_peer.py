#!/usr/bin/python3
"""The other account of the receive-road check, an independent XMPP peer on slixmpp.

    road_peer.py <port> <jid> <password> <ca file> <properties namespace>
        Signs in and prints "ready" on a line of its own. Each line then read from standard
        input is one message stanza as XML text, sent as it stands (the server stamps the
        sender), and answered with "sent <stanza id>" once the server has answered a ping
        sent after it. Every message that arrives is printed as "got " and one JSON object:
        stanza attributes, body and {name: value} of its properties, read with ElementTree
        from the raw stanza. The end of standard input signs off; exits 0, or 1 when the
        sign-in failed or the input stayed open for three minutes.
"""

import asyncio
import json
import logging
import os
import sys
import xml.etree.ElementTree as ET

from control_peer import describe, run, tls_client

TIMEOUT = 60


def main():
    port, jid, password, cafile, ns = sys.argv[1:6]
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = loop.create_future()
    pending = bytearray()

    client = tls_client(jid, password, cafile)

    def finish(ok):
        if not done.done():
            done.set_result(ok)

    def on_session_start(_):
        client.send_presence()
        print('ready', flush=True)
        loop.add_reader(sys.stdin.fileno(), on_input)

    def on_input():
        chunk = os.read(sys.stdin.fileno(), 65536)
        if not chunk:
            loop.remove_reader(sys.stdin.fileno())
            finish(True)
            return
        pending.extend(chunk)
        while b'\n' in pending:
            line, _, rest = bytes(pending).partition(b'\n')
            pending[:] = rest
            if line.strip():
                send(line.decode('utf-8'))

    def send(text):
        stanza_id = ET.fromstring(text).get('id') or ''
        client.send_raw(text)
        loop.create_task(confirm_sent(stanza_id))

    async def confirm_sent(stanza_id):
        # The server handles a client's stanzas in order: once it answers the ping, the
        # message before it has been routed.
        await client['xep_0199'].ping(jid=client.boundjid.domain, timeout=TIMEOUT)
        print('sent %s' % (stanza_id or '-'), flush=True)

    def on_message(message):
        print('got ' + json.dumps(describe(message.xml, ns), ensure_ascii=False), flush=True)

    client.register_plugin('xep_0199')
    client.add_event_handler('session_start', on_session_start)
    client.add_event_handler('message', on_message)
    client.add_event_handler('failed_auth', lambda _: finish(False))
    return run(client, loop, done, port, TIMEOUT * 3)


if __name__ == '__main__':
    sys.exit(main())
