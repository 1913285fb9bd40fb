#pragma once

// Records what the message list asks of the session manager: "fetchOlder <peer> <seq>
// <count>", "cleanUnread <peer>", "chatMsgStatus <peer> <older uid> <newer uid>",
// "attention <group> <seq> <mark>" and "category <id> <seq,seq,...>". Install with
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
    QString groupAttentionMsgSet(const QString &group, quint64 seqNo, bool mark) override {
        _log->add(QStringLiteral("attention %1 %2 %3").arg(group).arg(seqNo).arg(mark));
        return answer ? QStringLiteral("id") : QString();
    }
    QString setOrvoCloudCategoryMsg(quint64 category, const QVector<int> &seqNos) override {
        QStringList numbers;
        for (int seq : seqNos) numbers << QString::number(seq);
        _log->add(QStringLiteral("category %1 %2").arg(category).arg(numbers.join(',')));
        return answer ? QStringLiteral("id") : QString();
    }
    bool answer = true;

private:
    CallLog *_log;
};

using ScopedHistoryListTraffic = ScopedInstall<HistoryListTraffic, &setHistoryListTraffic>;

} // namespace TestSupport
