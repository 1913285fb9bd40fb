/*
 * Passes the message list's server requests to the session manager unless a replacement is
 * registered. The default object keeps no state and looks the manager up on each call, so one that
 * appears later is picked up, and while there is none the answer is false or an empty string.
 */
#include "history/HistoryListTraffic.h"

#include "session/login/XmppManager.h"

#include <utility>

namespace {

HistoryListTraffic *gTraffic = nullptr;

class ProcessTraffic : public HistoryListTraffic {
public:
    bool fetchOlder(const QString &peer, int seq, int count) override {
        Xmpp::XmppManager *manager = Xmpp::manager();
        return manager && manager->fetchSessionOldHistoryMsg(peer, seq, count);
    }
    bool cleanUnread(const QString &peer) override {
        Xmpp::XmppManager *manager = Xmpp::manager();
        return manager && manager->cleanSessionUnread(peer);
    }
    bool requestChatMsgStatus(Xmpp::Peer *peer, const QString &olderUid,
                              const QString &newerUid) override {
        Xmpp::XmppManager *manager = Xmpp::manager();
        return manager && manager->requestChatMsgStatus(peer, olderUid, newerUid);
    }
    QString groupAttentionMsgSet(const QString &group, quint64 seqNo, bool mark) override {
        Xmpp::XmppManager *manager = Xmpp::manager();
        return manager ? manager->groupAttentionMsgSet(group, seqNo, mark) : QString();
    }
    QString setOrvoCloudCategoryMsg(quint64 category, const QVector<int> &seqNos) override {
        Xmpp::XmppManager *manager = Xmpp::manager();
        // -1: the messages come from a chat, not from another category.
        return manager ? manager->setOrvoCloudCategoryMsg(category, seqNos, -1) : QString();
    }
};

} // namespace

HistoryListTraffic::~HistoryListTraffic() = default;

HistoryListTraffic *historyListTraffic() {
    // Lives beside a registered object, so unregistering with null falls back to it and callers
    // need no null check.
    static ProcessTraffic process;
    return gTraffic ? gTraffic : &process;
}

HistoryListTraffic *setHistoryListTraffic(HistoryListTraffic *traffic) {
    // Handing the returned value back restores the earlier state, even when it is null.
    return std::exchange(gTraffic, traffic);
}
