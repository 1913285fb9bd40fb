#pragma once

// What the registries ask of the session's message traffic, which installs itself at
// start: pulls of missing chat history, fetches of a group's older pinned messages and the
// stored message of a fetched stanza.
// Until it is installed nothing is asked.

#include <QString>

class QDomElement;

namespace Xmpp {

class Message;

class SessionTraffic {
public:
    virtual ~SessionTraffic();
    // Asks the server for length messages of the chat from seqNo (a negative length counts
    // back); true when sent or queued. The messages arrive later through the manager.
    virtual bool requestChatMsg(const QString &peer, quint64 seqNo, qint64 length) = 0;
    // Asks for count pinned messages of the group before seqNo; the request id, empty when
    // nothing was sent. The answer never arrives before this returns.
    virtual QString fetchGroupTopMsgs(const QString &group, int seqNo, int count) = 0;
    // The stored message of a received message stanza (parsed, decrypted and written to
    // storage), owned by the caller; null when the stanza holds no chat message. Called under
    // the pinned-message manager's lock: it must not register the message or take any lock
    // of the message registry.
    virtual Message *storeMessageFromStanza(const QDomElement &stanza) = 0;
};

// The installed traffic, or null. Not owned; the setter returns the one it replaces.
SessionTraffic *sessionTraffic();
SessionTraffic *setSessionTraffic(SessionTraffic *traffic);

} // namespace Xmpp
