// What the message manager's dispatch of received control and system messages reaches:
// its reports become the manager's signals, remote destroys it carried out are confirmed
// to the requester, and every handled control stanza is confirmed to the server.

#include "session/login/XmppManager.h"

#include "session/message/ControlMessageSink.h"
#include "session/message/XmppMessageManager.h"

namespace Xmpp {
namespace {

class ManagerControlSink : public QObject, public ControlMessageSink {
public:
    explicit ManagerControlSink(XmppManager *manager) : QObject(manager), m(manager) {}

    void recvReceiptReceived(const QString &peer, const QString &id) override {
        emit m->recvReceiptReceived(peer, id);
    }
    void readReceiptReceived(const QString &peer, const QString &id) override {
        emit m->readReceiptReceived(peer, id);
    }
    void burnReceiptReceived(const QString &peer, const QStringList &ids) override {
        emit m->burnReceiptReceived(peer, ids);
    }
    void groupSomeoneReadReceiptReceived(const QString &group, const QString &id) override {
        emit m->groupSomeoneReadReceiptReceived(group, id);
    }
    void groupAllReadReceiptReceived(const QString &group, const QString &id) override {
        emit m->groupAllReadReceiptReceived(group, id);
    }
    void groupSomeoneBurntReceiptReceived(const QString &group, const QString &id) override {
        emit m->groupSomeoneBurntReceiptReceived(group, id);
    }
    void groupAllBurntReceiptReceived(const QString &group, const QString &id) override {
        emit m->groupAllBurntReceiptReceived(group, id);
    }
    void remoteDestroyReceived(const QString &peer, const QStringList &ids) override {
        emit m->remoteDestroyReceived(peer, ids);
    }
    void peerRemoteDestroyReceived(const QString &peer, const QString &who, quint64 time) override {
        emit m->peerRemoteDestroyReceived(peer, who, time);
    }
    void incomingVoipCall(const QString &peer, const QString &callId, const QString &subject,
                          const QString &caller, const QList<QVariant> &callees, bool video,
                          bool conference) override {
        emit m->incomingVoipCall(peer, callId, subject, caller, callees, video, conference);
    }
    void incomingVoipKick(const QString &peer, const QString &callId, const QString &caller,
                          const QList<QVariant> &callees) override {
        emit m->incomingVoipKick(peer, callId, caller, callees);
    }
    void incomingVoipAudioCtrl(const QString &peer, const QString &callId, const QString &caller,
                               const QList<QVariant> &callees, bool flag) override {
        emit m->incomingVoipAudioCtrl(peer, callId, caller, callees, flag);
    }
    void incomingVoipVideoCtrl(const QString &peer, const QString &callId, const QString &caller,
                               const QList<QVariant> &callees, bool flag) override {
        emit m->incomingVoipVideoCtrl(peer, callId, caller, callees, flag);
    }
    void translateAttention(const QString &from, const QString &body) override {
        emit m->translateAttention(from, body);
    }
    void newMessageReceived(Message *message) override {
        if (message) emit m->newMessageReceived(message);
    }
    void logsCollectionCmdReceived(const QString &collectId, const QString &startTime,
                                   const QString &endTime) override {
        emit m->logsCollectionCmdReceived(collectId, startTime, endTime);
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
    void acknowledgeAndConfirmMessage(const QString &uniqueId, const QString &stanzaId) override {
        m->acknowledgeAndConfirmMessage(uniqueId, stanzaId);
    }

private:
    XmppManager *m;
};

} // namespace

void XmppManager::installControlSink() {
    m_messageManager->setControlSink(new ManagerControlSink(this));
}

} // namespace Xmpp
