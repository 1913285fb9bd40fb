// The state the server reports for a stored message (delivered, read, burnt, deleted),
// from a status query, a pulled message or the loader of older history.

#include "session/traffic/ServerStatus.h"

#include "core/threadhandoff.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"

#include <QDateTime>
#include <QThread>

namespace Xmpp {

bool serverStatusRemoves(int status, const Message &message) {
    switch (status) {
    case ServerStatus::Destroyed:
    case ServerStatus::AllDestroyed: return message.burnType() == Message::BurnShould;
    case ServerStatus::Deleted: return true;
    default: return false;
    }
}

void XmppManager::emitOnOwnThread(std::function<void()> emission) {
    if (QThread::currentThread() == thread()) {
        emission();
        return;
    }
    // A receiver connected directly would otherwise run on the loader thread, where no
    // widget and no registry of the user interface may be touched. The crossing is told to
    // the thread sanitizer (core/threadhandoff.h).
    QMetaObject::invokeMethod(this, ThreadHandOff::queuedCall(std::move(emission)),
                              Qt::QueuedConnection);
}

void XmppManager::updateMsgStatusFromServer(int status, Message *message) {
    using namespace ServerStatus;
    if (!message) return;
    message->setRequestedStatusTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
    const QString peer = message->with();
    const QString uid = message->uniqueId();
    // Sets the read state when the message may move there; true when it did.
    const auto moveTo = [message](Message::ReadStatus state) {
        if (!message->canUpdateReadState(state)) return false;
        message->setReadState(state);
        return true;
    };
    using Signal = void (XmppManager::*)(PeerName, QString);
    const auto announce = [this, peer, uid](Signal signal) {
        emitOnOwnThread([this, signal, peer, uid] { (this->*signal)(peer, uid); });
    };
    using ListSignal = void (XmppManager::*)(PeerName, QStringList);
    const auto announceList = [this, peer, uid](ListSignal signal) {
        emitOnOwnThread([this, signal, peer, uid] { (this->*signal)(peer, QStringList{uid}); });
    };

    switch (status) {
    case Sended: message->setState(Message::Success); break;
    case Received:
        message->setState(Message::Success);
        if (moveTo(Message::peerReceived)) announce(&XmppManager::recvReceiptReceived);
        break;
    case Readed:
        message->setState(Message::Success);
        if (message->src() == selfName()) {
            if (moveTo(Message::peerRead)) announce(&XmppManager::readReceiptReceived);
        } else {
            message->setReadState(Message::Read);
            message->setMediaIsRead(true);
        }
        break;
    case SomeReaded:
        message->setState(Message::Success);
        if (moveTo(Message::groupSomeoneRead))
            announce(&XmppManager::groupSomeoneReadReceiptReceived);
        break;
    case AllReaded:
        message->setState(Message::Success);
        if (moveTo(Message::groupAllRead)) announce(&XmppManager::groupAllReadReceiptReceived);
        break;
    case Destroyed:
        message->setState(Message::Success);
        message->setReadState(Message::peerDestroyed);
        announceList(&XmppManager::burnReceiptReceived);
        break;
    case SomeDestroyed:
        message->setState(Message::Success);
        if (moveTo(Message::groupSomeoneBurnt))
            announce(&XmppManager::groupSomeoneBurntReceiptReceived);
        break;
    case AllDestroyed:
        message->setState(Message::Success);
        message->setReadState(Message::groupAllBurnt);
        announce(&XmppManager::groupAllBurntReceiptReceived);
        break;
    case Deleted: announceList(&XmppManager::remoteDestroyReceived); break;
    default: break; // Confirmed and unknown values only mark the time
    }
}

} // namespace Xmpp
