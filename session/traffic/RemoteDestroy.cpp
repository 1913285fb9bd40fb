// Remote destroy: the commands that remove messages, a conversation or a room's history
// from the other side too, and the confirmations that a received command was carried out.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "session/message/DestroyMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/peer/Peer.h"
#include "session/traffic/ControlSend.h"

namespace Xmpp {
namespace {

QString uidList(const QStringList &uids) { return uids.join(QLatin1Char(',')); }

} // namespace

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

bool XmppManager::remoteDestroyMessages(const QString &peer, const QStringList &uids) {
    CtrlMessage *command = nullptr;
    QString failure;
    if (Peer::checkNameIsUser(peer)) {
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
    if (!sendCtrlMessage(m_messageManager, command, XmppCallBack::noCallback()).isEmpty())
        return true;
    LOG_E(failure);
    return false;
}

} // namespace Xmpp
