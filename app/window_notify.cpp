// The main window's desktop notifications: what raises one and what a click on one opens.

#include "app/PlatformNotify.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

#include <QTimer>

namespace {

constexpr int kOpenDelayMs = 500;

} // namespace

void TWindow::notifyMsg(const QString &text, const QString &msgUid) {
    if (App::quiting() || !cDesktopNotify()) return;
    psPlatformNotify(MacNotifyMessage, text, msgUid);
}

void TWindow::notifyTips(const QString &text) {
    if (App::quiting() || !cDesktopNotify()) return;
    psPlatformNotify(MacNotifyTips, text, QString());
}

void TWindow::notifyClear(History *) {}

void TWindow::notifyClicked(MacNotifyType type, const QString &msgUid) {
    if (type == MacNotifyTips) {
        QTimer::singleShot(kOpenDelayMs, this, &TWindow::showUserOrGroupRequest);
    } else if (type == MacNotifyMessage) {
        LOG_D(QStringLiteral("msguid:%1").arg(msgUid));
        const Xmpp::Message *message =
            msgUid.isEmpty() ? nullptr : Xmpp::messageData()->message(msgUid);
        const QString with = message ? message->with() : QString();
        if (!with.isEmpty() && Xmpp::peerData()->peer(with)) {
            // The window is the timer's context: nothing opens after it is gone.
            QTimer::singleShot(kOpenDelayMs, this, [this, with, msgUid] {
                if (_main) _main->showPeerHistory(with, msgUid, false);
            });
        }
    }
    showFromTray(QSystemTrayIcon::Unknown);
}

void TWindow::showUserOrGroupRequest() {
    const Xmpp::XmppManager *manager = Xmpp::manager();
    if (!_main || !manager) return;
    if (manager->userSubscriptionsCount() > 0 || manager->groupApprovalRecordsCount() > 0) {
        _main->showUserOrGroupRequest();
    }
}
