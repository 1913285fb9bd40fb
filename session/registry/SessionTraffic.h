#pragma once

// What the registries ask of the session's message traffic, which installs itself at
// start: pulls of missing chat history, fetches of a group's older pinned messages and the
// stored message of a fetched stanza.
// Until it is installed nothing is asked.

#include <QString>
#include <QtGlobal>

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
    // The stored message a fetched stanza of `group` names, by the uid it carries within that
    // group (never a message of another chat): the one the registry holds (`*made` false),
    // else one parsed, decrypted and written to storage (`*made` true, owned by the caller);
    // null when the stanza holds no message of that group. Called under the pinned-message
    // manager's lock: it must not take the registry's cache mutex. `marker` and `markPlace`
    // are who marked the entry for attention and where, as the service lists it (empty: the
    // sender's own mark, or none).
    virtual Message *storeMessageFromStanza(const QDomElement &stanza, const QString &group,
                                            bool *made, const QString &marker,
                                            quint64 markPlace) = 0;
};

// How many messages one pull of missing history asks for at most: one page of history, as
// the first message of an empty chat and the message list's older pages ask for.
constexpr qint64 kPulledHistoryPage = 20;

// A pull of missing history: from start, length messages (a negative length counts back).
struct HistoryPull {
    quint64 start = 0;
    qint64 length = 0;
};
// The pull of the messages missing between the chat's newest local number `local` and a
// newer number `newer` (the caller has seen that newer > local + 1): all of them when they
// fit one page, else the page just before the newer number. A number far ahead (a peer's
// or a server's mistake) thus never asks for more than a page.
HistoryPull missingHistoryPull(qint64 local, qint64 newer);

// The installed traffic, or null. Not owned; the setter returns the one it replaces.
SessionTraffic *sessionTraffic();
SessionTraffic *setSessionTraffic(SessionTraffic *traffic);

} // namespace Xmpp
