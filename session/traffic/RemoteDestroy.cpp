// Remote destroy: the commands that remove messages, a conversation or a room's history
// from the other side too, and the confirmations that a received command was carried out.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "session/login/sessionstate.h"
#include "session/message/DestroyMessages.h"
#include "session/message/Message.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/traffic/ControlSend.h"

#include <QPointer>

#include <utility>

namespace Xmpp {
namespace {

QString uidList(const QStringList &uids) { return uids.join(QLatin1Char(',')); }

// The stored message of the one-to-one chat with `peer` that a caller's id names: by the
// uid it has on the wire, or by the key it is kept under. Null when the chat holds none.
Message *messageOfChat(Messages *messages, const QString &peer, const QString &id) {
    if (Message *m = messages->messageIn(peer, id)) return m;
    Message *m = messages->message(id);
    return m && m->with() == peer ? m : nullptr;
}

// The own messages of the chat with `peer` that a destroy of `ids` asks for.
QVector<Message *> ownMessagesAsked(const QString &peer, const QStringList &ids) {
    QVector<Message *> out;
    Messages *messages = messageData();
    if (!messages) return out;
    const QString self = selfName();
    for (const QString &id : ids) {
        Message *m = messageOfChat(messages, peer, id);
        if (m && m->src() == self && !out.contains(m)) out << m;
    }
    return out;
}

// The time of the newest message the chat with `peer` holds: a whole chat's destroy asked now
// covers the own messages stamped no later. Read from the chat's head alone, so that a chat
// of any length costs the same; 0 when the chat holds none.
quint64 newestOfChat(const QString &peer) {
    Peers *peers = peerData();
    Messages *messages = messageData();
    const User *user = peers ? peers->user(peer) : nullptr;
    const QString last = user ? user->lastMessage() : QString();
    quint64 time = 0;
    if (last.isEmpty() || !messages || !messages->storedTime(last, &time)) return 0;
    // 0 is "never asked": a chat whose newest message carries no time still holds it.
    return qMax<quint64>(time, 1);
}

// What goes out names each message by its wire uid, never by the key it is kept under here.
QStringList wireUids(const QString &peer, const QStringList &ids) {
    Messages *messages = messageData();
    QStringList out;
    for (const QString &id : ids) {
        const Message *m = messages ? messageOfChat(messages, peer, id) : nullptr;
        out << (m ? m->wireUid() : id);
    }
    return out;
}

// The service's answer to a Clean File in a group, told once (the engine reports once per
// message the request names): on its receipt the files go here as they went for every member,
// on a refusal the person hears why. An answer after the time-out is told too: a stalled
// service that takes the request later has cleaned the files for every member, this device's
// user among them, and tells nobody else here (its push goes to the other devices only).
class FileCleanAnswer : public XmppRefusalHandler, public XmppLateAnswerHandler {
public:
    FileCleanAnswer(XmppManager *manager, const QString &group, const QStringList &uids)
        : m_manager(manager), m_group(group), m_uids(uids) {}

    void operator()(XmppResult, JxStanza *) const override {}
    void operator()(XmppResult, QString) const override {}
    void operator()(XmppResult result, QString, QString) const override {
        if (std::exchange(m_told, true)) return;
        tell(result, m_why);
    }
    void answeredLate(bool taken, const QString &why) const override {
        LOG_I(QStringLiteral("clean files of group %1 answered late").arg(m_group));
        tell(taken ? XmppResultSuccess : XmppResultFailure, why);
    }
    void operator()(QString, QVector<QString>, void *) const override {}
    void operator()(bool, int, QVector<Xmpp::Message *>, void *) const override {}
    void operator()(QMap<QString, Xmpp::Dialog *>, void *) const override {}
    void refused(const QString &why) const override { m_why = why; }

private:
    void tell(XmppResult result, const QString &why) const {
        if (!m_manager) return;
        if (result == XmppResultSuccess) emit m_manager->remoteDestroyReceived(m_group, m_uids);
        else LOG_W(QStringLiteral("clean files of group %1 failed (%2)").arg(m_group).arg(result));
        emit m_manager->groupFilesCleaned(m_group, m_uids, result, why);
    }

    QPointer<XmppManager> m_manager;
    QString m_group;
    QStringList m_uids;
    mutable bool m_told = false;
    mutable QString m_why;
};

} // namespace

bool XmppManager::cleanGroupFiles(const QString &group, const QStringList &uids) {
    // Never an empty list: that is the room's whole history of the sender.
    if (!Peer::checkNameIsGroup(group) || uids.isEmpty()) return false;
    const auto answer = QSharedPointer<FileCleanAnswer>::create(this, group, uids);
    if (!sendCtrlMessage(m_messageManager, new GroupCleanFilesMessage(group, uids), answer)
             .isEmpty())
        return true;
    LOG_E(QStringLiteral("failed send clean files of group %1, messages uids %2")
              .arg(group, uidList(uids)));
    return false;
}

bool XmppManager::messageDestroyed(const QString &peer, const QStringList &uids,
                                   const QString &receivedId) {
    if (uids.isEmpty()) return true;
    const XmppResultHandlerPtr none = XmppCallBack::noCallback();
    if (Peer::checkNameIsUser(peer)) {
        if (uids.size() == 1) {
            if (!sendCtrlMessage(m_messageManager,
                                 new DestroyReceiptMessage(peer, uids.first(), receivedId), none)
                     .isEmpty())
                return true;
            LOG_W(QStringLiteral("failed send remote destroy receipt command to message uids %1")
                      .arg(uids.first()));
            return false;
        }
        if (!sendCtrlMessage(m_messageManager,
                             new BulkDestroyReceiptsMessage(peer, uids, receivedId), none)
                 .isEmpty())
            return true;
        LOG_W(QStringLiteral("failed send bulk remote destroy receipts command to message uids %1")
                  .arg(uidList(uids)));
        return false;
    }
    if (Peer::checkNameIsGroup(peer)) {
        // A group confirmation names one message: the first.
        if (!sendCtrlMessage(m_messageManager,
                             new GroupDestroyReceiptMessage(peer, uids.first(), receivedId), none)
                 .isEmpty())
            return true;
        LOG_W(QStringLiteral("failed send group remote destroy receipt command to messages uids %1")
                  .arg(uids.first()));
        return false;
    }
    return true;
}

bool XmppManager::peerDestroyed(const QString &peer, const QString &sender,
                                const QString &receivedId) {
    const XmppResultHandlerPtr none = XmppCallBack::noCallback();
    if (Peer::checkNameIsUser(peer)) {
        if (!sendCtrlMessage(m_messageManager,
                             new BulkDestroyReceiptsMessage(peer, QStringList(), receivedId), none)
                 .isEmpty())
            return true;
        LOG_W(QStringLiteral("failed send jid remote destroy receipts command"));
        return false;
    }
    if (Peer::checkNameIsGroup(peer)) {
        if (!sendCtrlMessage(m_messageManager,
                             new RoomDestroyReceiptMessage(peer, sender, receivedId), none)
                 .isEmpty())
            return true;
        LOG_W(QStringLiteral("failed send room remote destroy receipt command to group"));
        return false;
    }
    return true;
}

void XmppManager::markWholeChatDestroyAsked(const QString &peer) {
    const quint64 upTo = newestOfChat(peer);
    Peers *peers = peerData();
    User *user = upTo > 0 && peers ? peers->user(peer) : nullptr;
    if (user) user->setRemoteDestroyAskedUpTo(upTo);
}

bool XmppManager::remoteDestroyMessages(const QString &peer, const QStringList &ids) {
    CtrlMessage *command = nullptr;
    QString failure;
    // The own messages of a one-to-one chat asked for, marked once the request went out: the
    // peer's receipt removes those, and nothing else it might name.
    QVector<Message *> asked;
    QStringList uids = ids;
    if (Peer::checkNameIsUser(peer)) {
        asked = ownMessagesAsked(peer, ids);
        uids = wireUids(peer, ids);
        if (uids.isEmpty()) {
            command = new JidRemoteDestroyMessage(peer);
            failure = QStringLiteral("failed send jid remote destroy command");
        } else if (uids.size() == 1) {
            command = new RemoteDestroyMessage(peer, uids.first());
            failure = QStringLiteral("failed send remote destroy command to message uids %1")
                          .arg(uids.first());
        } else {
            command = new BulkRemoteDestroyMessage(peer, uids);
            failure = QStringLiteral("failed send bulk remote destroy command to message uids %1")
                          .arg(uidList(uids));
        }
    } else if (Peer::checkNameIsGroup(peer)) {
        if (uids.isEmpty()) {
            command = new RoomRemoteDestroyMessage(peer);
            failure = QStringLiteral("failed send room remote destroy command");
        } else {
            command = new GroupRemoteDestroyMessage(peer, uids);
            failure = QStringLiteral("failed send group remote destroy command messages uids %1")
                          .arg(uidList(uids));
        }
    } else {
        // A channel or a bot has no other side to destroy anything on.
        return true;
    }
    if (!sendCtrlMessage(m_messageManager, command, XmppCallBack::noCallback()).isEmpty()) {
        for (Message *m : qAsConst(asked)) m->setRemoteDestroyAsked(true);
        if (uids.isEmpty() && Peer::checkNameIsUser(peer)) markWholeChatDestroyAsked(peer);
        return true;
    }
    LOG_E(failure);
    return false;
}

} // namespace Xmpp
