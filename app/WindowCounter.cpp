#include "app/WindowCounter.h"

#include "app/HistoryRegistry.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"

#include <limits>

namespace {

constexpr int kToolTipLineLength = 15;

void appendToolTipLine(QString &tip, const QString &line) {
    if (line.isEmpty()) return;
    if (line.size() <= kToolTipLineLength) {
        tip += QStringLiteral("\n%1").arg(line);
    } else {
        tip += QStringLiteral("\n%1...").arg(line.left(kToolTipLineLength));
    }
}

} // namespace

int psUnreadCounter(int unreadFull, int unreadMuted, int requests, int approvals, bool ringing) {
    const qint64 sum = qint64(unreadFull) - unreadMuted + requests + approvals + (ringing ? 1 : 0);
    return int(qBound<qint64>(0, sum, std::numeric_limits<int>::max()));
}

int psUnreadCounter() {
    int full = 0, muted = 0, requests = 0, approvals = 0;
    bool ringing = false;
    if (const App::HistoryRegistry *histories = App::historyRegistry()) {
        full = histories->unreadFull();
        muted = histories->unreadMuted();
        ringing = histories->callRinging();
    }
    if (const Xmpp::XmppManager *manager = Xmpp::manager()) {
        requests = manager->userSubscriptionsCount();
        approvals = manager->groupApprovalRecordsCount();
    }
    return psUnreadCounter(full, muted, requests, approvals, ringing);
}

QString psCounterTitle(int counter) {
    if (counter < 1) return lang(lng_app_title);
    return QStringLiteral("%1 (%2)").arg(lang(lng_app_title)).arg(counter);
}

QString psBadgeText(int counter) {
    if (counter <= 0) return QString();
    if (counter < 1000) return QString::number(counter);
    return QStringLiteral("..%1").arg(counter % 100, 2, 10, QLatin1Char('0'));
}

QString psTrayToolTip(bool hasUser, const QString &nickname, const QString &department,
                      const QString &departmentGroup) {
    QString tip = lang(lng_app_title);
    if (!hasUser) return tip;
    tip += QStringLiteral(": %1").arg(nickname);
    appendToolTipLine(tip, department);
    appendToolTipLine(tip, departmentGroup);
    return tip;
}

QString psTrayToolTip() {
    const QString self = Xmpp::selfName();
    Xmpp::User *user = self.isEmpty() ? nullptr : Xmpp::peerData()->user(self);
    if (!user) return psTrayToolTip(false, QString(), QString(), QString());
    QString department;
    if (const quint64 id = user->departmentID()) {
        department = DepartmentManager::shareInstance()->departmentNameByID(id);
    }
    return psTrayToolTip(true, user->nickname(), department, user->departmentGroup());
}
