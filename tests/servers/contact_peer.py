#!/usr/bin/python3
"""A second account on the Prosody stand-in, driven line by line, built on slixmpp.

    contact_peer.py <port> <jid> <password> <ca file>

Signs in, sends its initial presence and prints {"ready": true}. Then reads one JSON object
per line from standard input and prints one JSON object per line for what it did or got:

    {"join": room}          enters the room (nickname: the account name) and prints
                            {"joined": room, "role": ..., "affiliation": ...} from the
                            room's presence about itself
    {"leave": room}         leaves it and prints {"left": room} once the room confirmed it
    {"raw": xml}            writes the stanza as it stands, prints {"sent": true}
    {"presence": type, "to": jid, "status": text}
                            sends a presence of that type, prints {"sent": true}
    {"watch": true}         from now on prints every message it receives as
                            {"message": id, "from": jid, "type": type, "body": text} and every
                            other presence as {"presence": type or "available", "from": jid}
    {"watch": "xml"}        the same, each message with its whole stanza as "xml" too, and
                            first those that came since the sign-in (an offline store's);
                            and every answer to a request as
                            {"iq": id, "type": "result"|"error", "xml": stanza}
    {"quit": true}          signs out and ends with 0

Every subscription presence received (subscribe, subscribed, unsubscribe, unsubscribed) is
printed as it arrives: {"got": type, "from": bare jid, "status": text}. The roster answers
nothing by itself, so the test sees exactly what the other side sent. Errors end the
program with {"error": ...} and 1.
"""

import asyncio
import json
import logging
import ssl
import sys

import slixmpp
from slixmpp.xmlstream.handler import Callback
from slixmpp.xmlstream.matcher import MatchXPath

TIMEOUT = 60
MUC = 'http://jabber.org/protocol/muc'
MUC_USER = MUC + '#user'
SUBSCRIPTIONS = ('subscribe', 'subscribed', 'unsubscribe', 'unsubscribed')


class Answers:
    """Matches the answers to requests (iq of type result or error)."""

    def match(self, stanza):
        return stanza.name == 'iq' and stanza['type'] in ('result', 'error')


def say(obj):
    print(json.dumps(obj, ensure_ascii=False), flush=True)


def main():
    port, jid, password, cafile = sys.argv[1:5]
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = loop.create_future()

    client = slixmpp.ClientXMPP(jid, password)
    client.auto_authorize = None
    client.auto_subscribe = False
    context = ssl.create_default_context(cafile=cafile)
    context.check_hostname = False
    client.ssl_context = context
    nick = jid.split('@')[0]
    # Room bare JID -> future of the room's next presence about this occupant.
    waiting = {}

    def finish(code, error=None):
        if error:
            say({'error': error})
        if not done.done():
            done.set_result(code)

    def on_subscription(presence):
        say({'got': presence['type'], 'from': presence['from'].bare,
             'status': presence['status']})

    watching = []

    held = []

    def on_message(message):
        seen = {'message': message['id'], 'from': str(message['from']),
                'type': message['type'], 'body': message['body'], 'xml': str(message)}
        if not watching:
            held.append(seen)
            return
        if watching[0] != 'xml':
            del seen['xml']
        say(seen)

    def on_iq(iq):
        if watching and watching[0] == 'xml' and iq['type'] in ('result', 'error'):
            say({'iq': iq['id'], 'type': iq['type'], 'xml': str(iq)})

    def on_presence(presence):
        if presence['type'] in SUBSCRIPTIONS:
            return
        if watching:
            ptype = presence['type']
            say({'presence': 'available' if ptype in ('available', '', None) else ptype,
                 'from': str(presence['from'])})
        room = presence['from'].bare
        if presence['from'].resource != nick or room not in waiting:
            return
        item = presence.xml.find('{%s}x/{%s}item' % (MUC_USER, MUC_USER))
        future = waiting.pop(room)
        if not future.done():
            future.set_result((kind, item.attrib if item is not None else {}))

    async def room_presence(room, stanza):
        future = loop.create_future()
        waiting[room] = future
        stanza.send()
        return await asyncio.wait_for(future, TIMEOUT)

    async def run_command(command):
        if 'join' in command:
            room = command['join']
            stanza = client.make_presence(pto='%s/%s' % (room, nick))
            stanza.xml.append(slixmpp.xmlstream.ET.Element('{%s}x' % MUC))
            _, item = await room_presence(room, stanza)
            say({'joined': room, 'role': item.get('role'), 'affiliation': item.get('affiliation')})
        elif 'leave' in command:
            room = command['leave']
            stanza = client.make_presence(pto='%s/%s' % (room, nick), ptype='unavailable')
            await room_presence(room, stanza)
            say({'left': room})
        elif 'raw' in command:
            client.send_raw(command['raw'])
            say({'sent': True})
        elif 'presence' in command:
            client.send_presence(pto=command['to'], ptype=command['presence'],
                                 pstatus=command.get('status') or None)
            say({'sent': True})
        elif 'watch' in command:
            watching.append(command['watch'])
            say({'watching': True})
            if command['watch'] == 'xml':
                for seen in held:
                    say(seen)
            held.clear()
        elif 'quit' in command:
            return False
        else:
            raise ValueError('unknown command')
        return True

    async def serve():
        # The server hands answers to requests (subscribed, unsubscribed) only to resources
        # that asked for the roster.
        await client.get_roster()
        client.send_presence()
        say({'ready': True})
        while True:
            line = await loop.run_in_executor(None, sys.stdin.readline)
            if not line:
                break
            if not line.strip():
                continue
            if not await run_command(json.loads(line)):
                break
        finish(0)

    def on_session_start(_):
        task = loop.create_task(serve())
        task.add_done_callback(
            lambda t: t.exception() is not None and finish(1, repr(t.exception())))

    client.add_event_handler('session_start', on_session_start)
    client.add_event_handler('presence', on_presence)
    # Every message, with or without a body (slixmpp's own event wants a body).
    client.register_handler(Callback('every message', MatchXPath('{jabber:client}message'),
                                     on_message))
    # Answers only: a request the server sends still finds no handler here.
    client.register_handler(Callback('every answer', Answers(), on_iq))
    for kind in SUBSCRIPTIONS:
        client.add_event_handler('presence_' + kind, on_subscription)
    client.add_event_handler('failed_auth', lambda _: finish(1, 'authentication failed'))
    client.connect(address=('127.0.0.1', int(port)))
    code = loop.run_until_complete(done)
    disconnected = client.disconnect()
    if disconnected is not None:
        loop.run_until_complete(asyncio.wait_for(disconnected, TIMEOUT))
    return code


if __name__ == '__main__':
    sys.exit(main())
