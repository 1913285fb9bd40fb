#!/usr/bin/python3
"""An independent XMPP peer for the message-wire tests, built on slixmpp.

    xmpp_peer.py receive <port> <jid> <password> <ca file> <properties namespace>
        Signs in, announces itself ("ready" on a line of its own), waits for one message
        and prints it as JSON: stanza attributes, body, the names of its child elements and
        [name, value, type] of each property, read with ElementTree from the raw stanza.

    xmpp_peer.py send <port> <jid> <password> <ca file> <properties namespace>
        Reads {"to", "id", "type", "body", "properties": [[name, value, (type)], ...]} as JSON from
        standard input, sends that message with a properties extension and prints "sent".
"""

import asyncio
import json
import logging
import ssl
import sys
import xml.etree.ElementTree as ET

import slixmpp

TIMEOUT = 60


def main():
    mode, port, jid, password, cafile, ns = sys.argv[1:7]
    request = json.loads(sys.stdin.read()) if mode in ('send', 'answer') else None
    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = loop.create_future()

    client = slixmpp.ClientXMPP(jid, password)
    context = ssl.create_default_context(cafile=cafile)
    context.check_hostname = False
    client.ssl_context = context

    def finish(result):
        if not done.done():
            done.set_result(result)

    def on_session_start(_):
        client.send_presence()
        if mode in ('receive', 'answer'):
            print('ready', flush=True)
            return
        send_request(request['to'])

    def send_request(to):
        message = client.make_message(mto=to, mbody=request.get('body') or None,
                                      mtype=request.get('type', 'chat'))
        message['id'] = request['id']
        properties = ET.SubElement(message.xml, '{%s}properties' % ns)
        for entry in request['properties']:
            name, value = entry[0], entry[1]
            prop = ET.SubElement(properties, '{%s}property' % ns)
            ET.SubElement(prop, '{%s}name' % ns).text = name
            value_element = ET.SubElement(prop, '{%s}value' % ns)
            value_element.set('type', entry[2] if len(entry) > 2 else 'string')
            value_element.text = value
        message.send()
        # A round trip to the server after the message: it has been routed when this returns.
        loop.create_task(confirm_sent())

    async def confirm_sent():
        await client['xep_0199'].ping(jid=client.boundjid.domain, timeout=TIMEOUT)
        finish(received[0] if received else {'sent': True})

    received = []

    def on_message(message):
        if received:
            return
        raw = message.xml
        properties = raw.find('{%s}properties' % ns)
        found = []
        if properties is not None:
            for prop in properties.findall('{%s}property' % ns):
                name = prop.find('{%s}name' % ns)
                value = prop.find('{%s}value' % ns)
                found.append([name.text or '', value.text or '', value.get('type')])
        body = raw.find('{jabber:client}body')
        read = {
            'from': raw.get('from'),
            'to': raw.get('to'),
            'id': raw.get('id'),
            'type': raw.get('type'),
            'body': body.text if body is not None else None,
            'children': [child.tag for child in raw],
            'properties': found,
        }
        if mode == 'answer':
            received.append(read)
            send_request(raw.get('from'))
        else:
            finish(read)

    client.register_plugin('xep_0199')
    client.add_event_handler('session_start', on_session_start)
    client.add_event_handler('message', on_message)
    client.add_event_handler('failed_auth', lambda _: finish({'error': 'authentication failed'}))
    client.connect(address=('127.0.0.1', int(port)))
    try:
        result = loop.run_until_complete(asyncio.wait_for(done, TIMEOUT))
    except asyncio.TimeoutError:
        result = {'error': 'timed out'}
    client.disconnect()
    loop.run_until_complete(asyncio.sleep(0.2))
    if mode == 'send' and 'sent' in result:
        print('sent', flush=True)
    else:
        print(json.dumps(result, ensure_ascii=False), flush=True)
    return 0 if 'error' not in result else 1


if __name__ == '__main__':
    sys.exit(main())
