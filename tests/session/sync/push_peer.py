#!/usr/bin/python3
"""A contact on the real server for the push tests, built on slixmpp.

    push_peer.py <port> <jid> <password> <ca file>
        Reads {"to", "room", "stanzas": [xml, ...]} as JSON from standard input and signs in.
        When "room" is set, enters that room (nickname: the account name), waits for its own
        room presence and leaves again. Then writes each stanza as it stands (every one
        addressed to "to" by the caller), then a chat message with the body "done" to "to",
        and prints "sent" once the server has answered a ping after them.
"""

import asyncio
import json
import logging
import ssl
import sys

import slixmpp

TIMEOUT = 60


def main():
    port, jid, password, cafile = sys.argv[1:5]
    request = json.loads(sys.stdin.read())
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = loop.create_future()

    client = slixmpp.ClientXMPP(jid, password)
    context = ssl.create_default_context(cafile=cafile)
    context.check_hostname = False
    client.ssl_context = context
    nick = jid.split('@')[0]

    def finish(result):
        if not done.done():
            done.set_result(result)

    async def run():
        client.send_presence()
        room = request.get('room')
        if room:
            joined = loop.create_future()

            def on_room_presence(presence):
                if presence['from'].bare == room and presence['from'].resource == nick \
                        and not joined.done():
                    joined.set_result(True)

            client.add_event_handler('presence', on_room_presence)
            stanza = client.make_presence(pto='%s/%s' % (room, nick))
            stanza.xml.append(slixmpp.xmlstream.ET.Element('{http://jabber.org/protocol/muc}x'))
            stanza.send()
            await asyncio.wait_for(joined, TIMEOUT)
            client.send_presence(pto='%s/%s' % (room, nick), ptype='unavailable')
        for xml in request['stanzas']:
            client.send_raw(xml)
        client.send_message(mto=request['to'], mbody='done', mtype='chat')
        await client['xep_0199'].ping(jid=client.boundjid.domain, timeout=TIMEOUT)
        finish({'sent': True})

    client.register_plugin('xep_0199')
    client.add_event_handler('session_start', lambda _: loop.create_task(run()))
    client.add_event_handler('failed_auth', lambda _: finish({'error': 'authentication failed'}))
    client.connect(address=('127.0.0.1', int(port)))
    try:
        result = loop.run_until_complete(asyncio.wait_for(done, TIMEOUT * 2))
    except asyncio.TimeoutError:
        result = {'error': 'timed out'}
    client.disconnect()
    loop.run_until_complete(asyncio.sleep(0.2))
    print('sent' if 'sent' in result else json.dumps(result), flush=True)
    return 0 if 'sent' in result else 1


if __name__ == '__main__':
    sys.exit(main())
