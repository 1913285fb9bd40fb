// Whether the user is present: the window's activity and the system's idle time decide the
// locally shown online state, idleness after a time without input ends with a poll, and the
// content and the open chat count as active for read marking. Also the one reference to the
// running call box, and the start of a conference from a chat or a profile.

#include "main/mainwidget.h"

#include "app/PlatformWindow.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "protocol/JidNames.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"

#include <QMutexLocker>
#include <QPointer>

namespace {

// The shown status is re-evaluated at least this often.
constexpr uint64 kOnlineUpdatePeriodMs = 120000;
// Without input for this long the user counts as idle.
constexpr uint64 kOfflineIdleTimeoutMs = 30000;
// While idle, input is looked for this often where the system does not tell of it.
constexpr int kIdlePollMs = 900;
// The conference kinds of the member chooser.
constexpr int kAudioConference = 3;
constexpr int kVideoConference = 4;

void showNeedSecurityMode() {
    if (TWindow *window = App::wnd()) {
        window->showLayer(new InformBox(lang(lng_voip_not_support_out_of_security)));
    }
}

} // namespace

void MainWidget::updateOnline(bool gotOtherOffline) {
    if (App::main() != this) return;
    TWindow *window = App::wnd();
    if (window) window->checkAutoLock();

    bool online = window && window->isActive(true);
    uint64 next = kOnlineUpdatePeriodMs;
    if (online) {
        const uint64 idle = psIdleTime();
        if (idle >= kOfflineIdleTimeoutMs) {
            online = false;
            if (!_idle) {
                _idle = true;
                awaitIdleFinish();
            }
        } else {
            next = qMin(next, kOfflineIdleTimeoutMs - idle);
        }
    }
    const uint64 now = getms(true);
    const bool due = online != _lastWasOnline ||
                     (online && _lastSetOnline + kOnlineUpdatePeriodMs <= now) ||
                     (online && gotOtherOffline);
    if (due) {
        _lastWasOnline = online;
        _lastSetOnline = getms(true);
        updateOnlineDisplay();
    } else if (online) {
        next = qMin(next, _lastSetOnline + kOnlineUpdatePeriodMs - now);
    }
    _onlineTimer.start(int(next));
}

// The first input is told by the system where it can (nothing wakes the program while the
// user is away); elsewhere the idle time is looked at every kIdlePollMs.
void MainWidget::awaitIdleFinish() {
    QPointer<MainWidget> self(this);
    if (psWatchForInput([self] {
            if (self) self->checkIdleFinish();
        })) {
        _idleFinishTimer.stop();
    } else {
        _idleFinishTimer.start(kIdlePollMs);
    }
}

void MainWidget::checkIdleFinish() {
    if (App::main() != this) return;
    if (psIdleTime() < kOfflineIdleTimeoutMs) {
        _idleFinishTimer.stop();
        psStopInputWatch();
        _idle = false;
        updateOnline(false);
        if (TWindow *window = App::wnd()) window->checkHistoryActivation();
    } else {
        awaitIdleFinish();
    }
}

bool MainWidget::isActive() const { return !_idle && isVisible() && !_a_show.animating(); }

bool MainWidget::historyIsActive() const {
    return isActive() && !_profile && !_overview && _history->isActive();
}

void MainWidget::updateOnlineDisplayIn(int ms) { _onlineDisplayTimer.start(ms); }

LayeredWidget *MainWidget::videoConference() const {
    QMutexLocker lock(&_callBoxMutex);
    return _callBox;
}

void MainWidget::setVideoConference(LayeredWidget *box) {
    {
        QMutexLocker lock(&_callBoxMutex);
        _callBox = box;
    }
    updateBackButton();
}

bool MainWidget::destoryVideoConference(LayeredWidget *box) {
    QMutexLocker lock(&_callBoxMutex);
    if (_callBox.data() != box) return false;
    _callBox = nullptr;
    return true;
}

void MainWidget::showVideoConference() {
    QMutexLocker lock(&_callBoxMutex);
    if (_callBox) {
        showCallBoxLocked(lock);
        return;
    }
    lock.unlock();
    updateBackButton();
}

void MainWidget::showCallBoxLocked(QMutexLocker &lock) {
    // The layer is shown without the mutex: closing the layer it replaces may destroy a call
    // box, whose destructor takes the same mutex.
    LayeredWidget *box = _callBox;
    lock.unlock();
    if (TWindow *window = App::wnd()) window->showLayer(box, false, true, true);
}

void MainWidget::onVoipConfSelect(bool video, Xmpp::Peer *peer) {
    {
        QMutexLocker lock(&_callBoxMutex);
        if (_callBox) {
            showCallBoxLocked(lock);
            return;
        }
    }
    if (!peer) return;
    if (!cSecurityMode()) {
        showNeedSecurityMode();
        return;
    }
    const QString self = Xmpp::selfName();
    if (peer->isGroup()) {
        MainFeatureBoxes *boxes = mainFeatureBoxes();
        LayeredWidget *chooser =
            boxes
                ? boxes->createConferenceChooser(Xmpp::Utils::newGroupName(self),
                                                 video ? kVideoConference : kAudioConference, peer)
                : nullptr;
        if (!chooser) {
            LOG_W(QStringLiteral("Application Error: no conference member chooser here"));
            return;
        }
        if (TWindow *window = App::wnd()) {
            window->replaceLayer(chooser, false, false, false);
        } else {
            chooser->deleteLater();
        }
        return;
    }
    if (peer->isUser() && !peer->isSelf() && !peer->isCustomerServer() &&
        Xmpp::peerData()->isContact(peer->name())) {
        onVoipConfSelectSure(Xmpp::Utils::newGroupName(self), QString(),
                             QStringList{self, peer->name()}, false, QString());
    }
}

void MainWidget::onVoipConfSelectSure(QString name, QString, QStringList members, bool, QString) {
    if (!cSecurityMode()) {
        showNeedSecurityMode();
        return;
    }
    // The callees as the call box takes them; the call itself is started by the box.
    QVariantList callees;
    for (const QString &member : members) {
        if (Xmpp::User *user = Xmpp::peerData()->user(member)) {
            callees.append(QVariantMap{{QStringLiteral("name"), member},
                                       {QStringLiteral("nick"), user->dispalyRealName()}});
        }
    }
    _conferenceName = name;
    _conferenceCallees = callees;
}

void MainWidget::onVideoReady(QString) {}

void MainWidget::onIncomingCall(QString, bool) {}
