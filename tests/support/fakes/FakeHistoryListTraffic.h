#pragma once

// Records what the message list asks of the session manager: "fetchOlder <peer> <seq>
// <count>", "cleanUnread <peer>" and "chatMsgStatus <peer> <older uid> <newer uid>". Install with
// ScopedHistoryListTraffic.

#include "history/HistoryListTraffic.h"
#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

namespace TestSupport {

class FakeHistoryListTraffic : public HistoryListTraffic {
public:
    explicit FakeHistoryListTraffic(CallLog *log) : _log(log) {}
    bool fetchOlder(const QString &peer, int seq, int count) override {
        _log->add(QStringLiteral("fetchOlder %1 %2 %3").arg(peer).arg(seq).arg(count));
        return answer;
    }
    bool cleanUnread(const QString &peer) override {
        _log->add("cleanUnread " + peer);
        return answer;
    }
    bool requestChatMsgStatus(Xmpp::Peer *peer, const QString &olderUid,
                              const QString &newerUid) override {
        _log->add(QStringLiteral("chatMsgStatus %1 %2 %3")
                      .arg(peer ? peer->name() : QString(), olderUid, newerUid));
        return answer;
    }
    bool answer = true;

private:
    CallLog *_log;
};

using ScopedHistoryListTraffic = ScopedInstall<HistoryListTraffic, &setHistoryListTraffic>;

} // namespace TestSupport
