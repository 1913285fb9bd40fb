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
};

} // namespace

HistoryListTraffic::~HistoryListTraffic() = default;

HistoryListTraffic *historyListTraffic() {
    static ProcessTraffic process;
    return gTraffic ? gTraffic : &process;
}

HistoryListTraffic *setHistoryListTraffic(HistoryListTraffic *traffic) {
    return std::exchange(gTraffic, traffic);
}
