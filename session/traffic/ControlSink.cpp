// What the message manager's dispatch of received control and system messages reaches:
// its reports become the manager's signals, remote destroys it carried out are confirmed
// to the requester, and every handled control stanza is confirmed to the server.

#include "session/login/XmppManager.h"

#include "session/message/ControlMessageSink.h"
#include "session/message/XmppMessageManager.h"

#include <QObject>

namespace Xmpp {
namespace {

// The plain reports are signals, each relayed to the manager's signal of the same name.
class ManagerControlSink : public QObject, public ControlMessageSink {
    Q_OBJECT

public:
    explicit ManagerControlSink(XmppManager *manager) : QObject(manager), m(manager) {}

    void newMessageReceived(Message *message) override {
        if (message) emit m->newMessageReceived(message);
    }
    // The destroy is signalled to the user interface only after its confirmation went out
    // (the dispatch calls these first).
    void messageDestroyed(const QString &peer, const QStringList &ids,
                          const QString &stanzaId) override {
        (void)m->messageDestroyed(peer, ids, stanzaId);
    }
    void peerDestroyed(const QString &peer, const QString &user, const QString &stanzaId) override {
        (void)m->peerDestroyed(peer, user, stanzaId);
    }
    void destroyKeptWhileAway(const QString &peer, const QStringList &ids, const QString &who,
                              quint64 time) override {
        m->leaveKeptDestroyUncounted(peer, ids, who, time);
    }
    void acknowledgeAndConfirmMessage(const QString &uniqueId, const QString &stanzaId) override {
        m->acknowledgeAndConfirmMessage(uniqueId, stanzaId);
    }

signals:
    void recvReceiptReceived(const QString &peer, const QString &messageId) override;
    void readReceiptReceived(const QString &peer, const QString &messageId) override;
    void burnReceiptReceived(const QString &peer, const QStringList &messageIds) override;
    void groupSomeoneReadReceiptReceived(const QString &group, const QString &id) override;
    void groupAllReadReceiptReceived(const QString &group, const QString &id) override;
    void groupSomeoneBurntReceiptReceived(const QString &group, const QString &id) override;
    void groupAllBurntReceiptReceived(const QString &group, const QString &id) override;
    void remoteDestroyReceived(const QString &peer, const QStringList &messageIds) override;
    void peerRemoteDestroyReceived(const QString &peer, const QString &who, quint64 time) override;
    void incomingVoipCall(const QString &peer, const QString &callId, const QString &subject,
                          const QString &caller, const QList<QVariant> &callees, bool video,
                          bool conference) override;
    void incomingVoipKick(const QString &peer, const QString &callId, const QString &caller,
                          const QList<QVariant> &callees) override;
    void incomingVoipAudioCtrl(const QString &peer, const QString &callId, const QString &caller,
                               const QList<QVariant> &callees, bool flag) override;
    void incomingVoipVideoCtrl(const QString &peer, const QString &callId, const QString &caller,
                               const QList<QVariant> &callees, bool flag) override;
    void translateAttention(const QString &from, const QString &body) override;
    void logsCollectionCmdReceived(const QString &collectId, const QString &startTime,
                                   const QString &endTime) override;

private:
    XmppManager *m;
};

} // namespace

void XmppManager::installControlSink() {
    auto *sink = new ManagerControlSink(this);
    // Direct: the manager's signal goes out in the thread that reports, the pulled-history
    // thread included, as when the sink emitted it itself.
    const auto relay = [this, sink](auto report, auto signal) {
        connect(sink, report, this, signal, Qt::DirectConnection);
    };
    using S = ManagerControlSink;
    relay(&S::recvReceiptReceived, &XmppManager::recvReceiptReceived);
    relay(&S::readReceiptReceived, &XmppManager::readReceiptReceived);
    relay(&S::burnReceiptReceived, &XmppManager::burnReceiptReceived);
    relay(&S::groupSomeoneReadReceiptReceived, &XmppManager::groupSomeoneReadReceiptReceived);
    relay(&S::groupAllReadReceiptReceived, &XmppManager::groupAllReadReceiptReceived);
    relay(&S::groupSomeoneBurntReceiptReceived, &XmppManager::groupSomeoneBurntReceiptReceived);
    relay(&S::groupAllBurntReceiptReceived, &XmppManager::groupAllBurntReceiptReceived);
    relay(&S::remoteDestroyReceived, &XmppManager::remoteDestroyReceived);
    relay(&S::peerRemoteDestroyReceived, &XmppManager::peerRemoteDestroyReceived);
    relay(&S::incomingVoipCall, &XmppManager::incomingVoipCall);
    relay(&S::incomingVoipKick, &XmppManager::incomingVoipKick);
    relay(&S::incomingVoipAudioCtrl, &XmppManager::incomingVoipAudioCtrl);
    relay(&S::incomingVoipVideoCtrl, &XmppManager::incomingVoipVideoCtrl);
    relay(&S::translateAttention, &XmppManager::translateAttention);
    relay(&S::logsCollectionCmdReceived, &XmppManager::logsCollectionCmdReceived);
    m_messageManager->setControlSink(sink);
}

} // namespace Xmpp

#include "ControlSink.moc"
