#pragma once

// What storing a page of older history asks of the session manager: the server's status
// of each stored message, the delivery receipt of a received one-to-one message and the
// notifications of attention, mention and reply, a copy put aside, the chat that received
// history, and the page that stored nothing. Called on the pulled-history thread: a
// provider hands anything that touches the user interface over to its own thread.

#include <QString>
#include <QtGlobal>

namespace Xmpp {

class Message;
class Peer;

class PulledHistorySink {
public:
    virtual ~PulledHistorySink() = default;
    virtual void updateMsgStatusFromServer(int status, Message *message) = 0;
    virtual void userMessageRecv(const QString &with, const QString &uniqueId) = 0;
    virtual void receiveAttentionMsg(const QString &with) = 0;
    virtual void receiveAtMsg(const QString &with) = 0;
    virtual void receiveReplayMsg(const QString &with) = 0;
    virtual void historyMsgPulled(Peer *peer) = 0;
    // A later copy of a uid in `chat`, kept under `key`, from `sender` and numbered `seqNo`
    // by the service, was put aside for the earlier message the page brings.
    virtual void copyPutAside(const QString &chat, const QString &key, const QString &sender,
                              int seqNo) = 0;
    // An answer of the peer's older history was read and stored nothing; `lowest` is the
    // lowest number its entries carry (0: it held none). The chat's older-history flag is
    // still set: the receiver ends the pull or asks for the page below.
    virtual void olderPageStoredNothing(const QString &peer, quint64 lowest) = 0;
};

} // namespace Xmpp
