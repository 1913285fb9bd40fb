#include "session/traffic/LaterSessionTraffic.h"

#include "core/logs.h"
#include "session/login/XmppManager.h"

#include <atomic>

namespace Xmpp {
namespace {
std::atomic<LaterSessionTraffic *> gLater{nullptr};

XmppManager *managerFor(const char *what) {
    XmppManager *m = manager();
    if (!m) LOG_W(QStringLiteral("no session manager for the %1").arg(QLatin1String(what)));
    return m;
}
} // namespace

LaterSessionTraffic::~LaterSessionTraffic() = default;

bool LaterSessionTraffic::execRequestChatMsg(const QString &sessionId, quint64 start,
                                             qint64 length) {
    XmppManager *m = managerFor("pull of chat messages");
    return m && m->execRequestChatMsg(sessionId, start, length);
}

bool LaterSessionTraffic::execFetchSessionOldHistoryMsg(const QString &sessionId, int start,
                                                        int length) {
    XmppManager *m = managerFor("pull of older history");
    return m && m->execFetchSessionOldHistoryMsg(sessionId, start, length);
}

bool LaterSessionTraffic::fetchSessions() {
    XmppManager *m = managerFor("session list");
    return m && m->fetchSessions();
}

bool LaterSessionTraffic::syncGroupInfoWithVersion(const QString &groupName, quint64 version) {
    XmppManager *m = managerFor("synchronisation of the groups");
    return m && m->syncGroupInfoWithVersion(groupName, version);
}

LaterSessionTraffic *laterSessionTraffic() { return gLater.load(std::memory_order_acquire); }

LaterSessionTraffic *setLaterSessionTraffic(LaterSessionTraffic *traffic) {
    return gLater.exchange(traffic, std::memory_order_acq_rel);
}

LaterSessionTraffic &sessionTrafficRoute() {
    static LaterSessionTraffic own;
    LaterSessionTraffic *installed = laterSessionTraffic();
    return installed ? *installed : own;
}

} // namespace Xmpp
