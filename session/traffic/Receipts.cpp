// Delivery, read and burn receipts of single and group chats, and the request to put a
// group message on the group's attention list.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/threadhandoff.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/Messages.h"
#include "session/sync/UserSettings.h"
#include "session/traffic/ControlSend.h"

#include <QThread>

namespace Xmpp {
namespace {

// Null both for a uid the registry does not know and when there is no registry; the callers treat
// the two alike, as an unknown message.
const Message *stored(const QString &uid) {
    Messages *messages = messageData();
    return messages ? messages->message(uid) : nullptr;
}

// Looked up for each receipt, so no copy of the switch is kept here. This one governs delivery
// receipts too (userMessageRecv), not only read receipts.
bool sendReadReceipts() { return userSettings(userSettingsName()).sendRecvReadReceipts; }
bool sendBurnReceipts() { return userSettings(userSettingsName()).sendDestroyReceipts; }

// Items a bulk read answers itself: burn-after-read messages go when they are opened, and
// media count as read only when played or opened (singleMessageRead).
bool answeredAtOnce(const Message &m) {
    return m.burnType() == Message::BurnShould || m.type() == Message::Audio ||
           m.type() == Message::Video || m.type() == Message::File;
}

// Success here means that the item needs no receipt now; nothing has been sent for it. A null
// handler is allowed.
void reportRead(const XmppResultHandlerPtr &handler, const QString &peer, const QString &uid) {
    if (handler) (*handler)(XmppResultSuccess, peer, uid);
}

// Each arg fills the lowest marker left, so `line` must carry %1 to %3 in the order uid, burn
// type, message type.
QString describe(const QString &line, const QString &uid, const Message &m) {
    return line.arg(uid).arg(int(m.burnType())).arg(int(m.type()));
}

} // namespace

// The outcome can reach the caller through `handler` only: the returned id is empty in every case,
// also when a receipt went out.
QString XmppManager::singleMessageRead(const QString &uid, XmppResultHandlerPtr handler) {
    const Message *m = stored(uid);
    if (!m) {
        LOG_W(QStringLiteral("send read receipt for unknown message %1").arg(uid));
        return QString();
    }
    const QString peer = m->with();
    // Neither path holds back media or burn-after-read messages, since this is the call for an
    // item really opened. In a group that takes `force`: without it a played voice message would
    // be filtered out, and the receipt would go out naming no message.
    if (m->chatType() == Message::SingleChat) (void)userMessageRead(peer, uid, handler);
    else if (m->chatType() == Message::GroupChat)
        (void)groupMessagesRead(peer, QStringList{uid}, handler, true);
    return QString();
}

QString XmppManager::userMessageRead(const QString &peer, const QString &uid,
                                     XmppResultHandlerPtr handler) {
    // Reading one's own messages on another device tells nobody anything.
    if (peer == selfName() || !sendReadReceipts()) return QString();
    const Message *m = stored(uid);
    if (!m) {
        LOG_W(QStringLiteral("send read receipt for unknown message %1").arg(uid));
        return QString();
    }
    // Filled in while the message is at hand, but logged only once the send has returned an id.
    const QString line = describe(
        QStringLiteral("send user read receipt for message %1, burn type: %2, message type:%3"),
        uid, *m);
    const QString id =
        sendCtrlMessage(m_messageManager, new ReadReceiptMessage(peer, uid), handler);
    if (id.isEmpty()) {
        LOG_E(QStringLiteral("send read receipt message for peer message %1 failed.").arg(uid));
        return QString();
    }
    LOG_I(line);
    return id;
}

// With `force` the uids go out as given, without a lookup. Otherwise they are sorted first: of a
// text, a voice message and an unknown uid, the receipt names the text alone, the handler is told
// of the voice message at once, and the unknown one is only logged. The handler must bear several
// calls, one for each item answered at once besides what the receipt itself brings.
QString XmppManager::groupMessagesRead(const QString &group, const QStringList &uids,
                                       XmppResultHandlerPtr handler, bool force) {
    // Stands before the sorting, so with receipts off the handler hears nothing, not even of items
    // answered at once. The bulk read of a single chat (userMessagesRead) differs: it answers
    // those whatever the switch says.
    if (!sendReadReceipts()) return QString();
    QStringList receipted;
    if (force) {
        receipted = uids;
    } else {
        for (const QString &uid : uids) {
            const Message *m = stored(uid);
            if (!m) {
                LOG_W(QStringLiteral("send group read receipt for unknown message %1").arg(uid));
                continue;
            }
            if (answeredAtOnce(*m)) {
                reportRead(handler, group, uid);
                continue;
            }
            receipted << uid;
            LOG_I(describe(QStringLiteral("send group read receipt for message %1, burn type: %2, "
                                          "message type:%3"),
                           uid, *m));
        }
    }
    // One receipt per call, also when every uid was left out.
    const QString id =
        sendCtrlMessage(m_messageManager, new GroupReadReceiptMessage(group, receipted), handler);
    if (id.isEmpty())
        LOG_E(QStringLiteral("send group read receipt message for messages %1 failed.")
                  .arg(receipted.join(QLatin1Char(','))));
    return id;
}

QString XmppManager::userMessageRecv(const QString &peer, const QString &uid,
                                     XmppResultHandlerPtr handler) {
    // Only the uid crosses to the other thread, never a message pointer; the message is looked up
    // again when the queued call runs, and may be unknown by then.
    if (QThread::currentThread() != thread()) {
        // Stored history announces deliveries from its own thread; the settings cache, the
        // registry lookup and the stream are this thread's. Dropped with the manager.
        QMetaObject::invokeMethod(this, ThreadHandOff::queuedCall([this, peer, uid, handler] {
                                      (void)userMessageRecv(peer, uid, handler);
                                  }),
                                  Qt::QueuedConnection);
        // Empty here means handed over, not failed: the id of the receipt sent later reaches
        // nobody through the return value.
        return QString();
    }
    if (!sendReadReceipts()) return QString();
    const Message *m = stored(uid);
    if (!m) {
        LOG_W(QStringLiteral("send recv receipt for unknown message %1").arg(uid));
        return QString();
    }
    if (m->unreadable()) {
        LOG_I(QStringLiteral("no recv receipt for message %1: it could not be read").arg(uid));
        return QString();
    }
    const QString id =
        sendCtrlMessage(m_messageManager, new RecvReceiptMessage(peer, uid), handler);
    if (id.isEmpty())
        LOG_E(QStringLiteral("send recv receipt message for message %1 failed.").arg(uid));
    return id;
}

// Sends a receipt of its own for each message, where a group gets one for the whole list. An
// unknown uid is skipped and the rest still go out.
void XmppManager::userMessagesRead(const QString &peer, const QStringList &uids,
                                   XmppResultHandlerPtr handler) {
    for (const QString &uid : uids) {
        const Message *m = stored(uid);
        if (!m) {
            LOG_W(QStringLiteral("send read receipt for unknown message %1").arg(uid));
            continue;
        }
        // Of two texts and a video, two receipts are sent and the handler is told of the video
        // straight away.
        if (answeredAtOnce(*m)) reportRead(handler, peer, uid);
        else (void)userMessageRead(peer, uid, handler);
    }
}

// Follows the burn switch alone, so it can go out while read receipts are off. The message must
// still be in the registry at this point, so the receipt has to be asked for before the message is
// removed.
QString XmppManager::userMessageBurnt(const QString &peer, const QString &uid,
                                      XmppResultHandlerPtr handler) {
    if (!sendBurnReceipts()) return QString();
    if (!stored(uid)) {
        LOG_W(QStringLiteral("send burn receipt for unknown message %1").arg(uid));
        return QString();
    }
    const QString id =
        sendCtrlMessage(m_messageManager, new BurnReceiptMessage(peer, uid), handler);
    if (id.isEmpty())
        LOG_E(QStringLiteral("send burn receipt message for message %1 failed.").arg(uid));
    return id;
}

QString XmppManager::groupMessagesBurnt(const QString &group, const QStringList &uids,
                                        XmppResultHandlerPtr handler) {
    if (!sendBurnReceipts()) return QString();
    for (const QString &uid : uids) {
        // All or nothing, unlike the group read receipt: with three uids of which the second is
        // unknown, no receipt goes out for the other two either. An empty list passes this loop
        // and still sends a receipt.
        if (!stored(uid)) {
            LOG_W(QStringLiteral("send group burn receipt for unknown message %1").arg(uid));
            return QString();
        }
    }
    const QString id =
        sendCtrlMessage(m_messageManager, new GroupBurnReceiptMessage(group, uids), handler);
    if (id.isEmpty())
        LOG_E(QStringLiteral("send group burn receipt message for messages %1 failed.")
                  .arg(uids.join(QLatin1Char(','))));
    return id;
}

// Depends on no receipt switch and does not look the uid up. True means that the send returned an
// id; with no callback given, a later answer is not reported to the caller.
bool XmppManager::addMsgToAttention(const QString &group, const QString &uid) {
    if (!sendCtrlMessage(m_messageManager, new GroupAddMsgToAttentionMessage(group, uid),
                         XmppCallBack::noCallback())
             .isEmpty())
        return true;
    LOG_E(QStringLiteral("send group add msg to attention. messages %1 failed.").arg(uid));
    return false;
}

} // namespace Xmpp
