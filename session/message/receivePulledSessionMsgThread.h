#pragma once

#include "session/sync/StanzaMessages.h"
#include "session/sync/XmppInfoSyncManager.h"

#include <QByteArray>
#include <QString>
#include <QThread>

class QDomElement;

namespace Xmpp {

class Message;
class MessageWorker;
class Peer;
class PulledHistorySink;

// Decodes one answer of a history pull off the user-interface thread. Missing messages
// (type 1) are handed back, in order, to the message manager's stanza handling as if they
// had just arrived; older history (type 2) is stored here and the chat announced once.
class receivePulledSessionMsgThread : public QThread {
    Q_OBJECT

public:
    explicit receivePulledSessionMsgThread(QObject *parent = nullptr);

    void setParam(QByteArray &bytes) { m_bytes = bytes; }
    void setChatMsgRequestType(int type) { m_type = type; }
    // The peer an older-history answer (type 2) belongs to: its older-history flag is
    // cleared also when the answer stores nothing (failed or unusable; an answer read that
    // stored nothing goes to the sink, which ends the pull or goes on below the page).
    void setOlderHistoryPeer(const QString &peer) { m_olderHistoryPeer = peer; }
    // The roles of an older-history answer's group, copied on the manager's thread before the
    // thread starts: its pushes are judged by this copy, never by the group the manager's
    // thread goes on changing.
    void setPulledGroup(const PulledGroupRoles &group) { m_group = group; }
    // Not owned; may be null (then nothing is stored and nothing announced).
    void setSink(PulledHistorySink *sink) { m_sink = sink; }
    // Where a chat message of missing history (type 1) goes to be read, with its state noted
    // in `messages`, instead of through chatDomRequested: the worker that reads every
    // received message. Not owned; may be null.
    void setReader(MessageWorker *worker) { m_reader = worker; }

    // Stores one message of older history, read by the uid, number and time the service
    // keeps beside it (`entry`); the stored message, or null when it was handed to the
    // manager, refused or is not to be shown. Frees `element`.
    Message *handler(QDomElement *element, int status, const ServiceEntry &entry);

signals:
    // The receiver owns `element`.
    void chatDomRequested(QDomElement *element, int status);
    void historyMsgPulled(Xmpp::Peer *peer);

protected:
    void run() override;

private:
    // What decoding an answer came to: whether it was read (a result without error), the
    // lowest number its entries carry (0: none) and, for older history, the peer of the
    // first message stored (null: none).
    struct Received {
        bool read = false;
        quint64 lowest = 0;
        quint64 highest = 0;
        Peer *found = nullptr;
    };
    // Decodes and hands on the answer.
    Received receive();

    QString m_olderHistoryPeer;
    PulledGroupRoles m_group;
    QByteArray m_bytes;
    int m_type = 0;
    PulledHistorySink *m_sink = nullptr;
    MessageWorker *m_reader = nullptr;
};

} // namespace Xmpp
