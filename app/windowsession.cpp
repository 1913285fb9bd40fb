// The main window's side of the session (the session area of the window unit): the session
// manager's signals it follows from setupMain to logout, the login of the stored account,
// what the user sees for every login failure and stream error, the connecting banner, and
// the three confirmed exits from a session (log out, synchronise afresh, log out and quit).
// No password, token or password stand-in reaches a log line here.

#include "app/AppClientIdentity.h"
#include "app/ConnectingWidget.h"
#include "app/WindowBoxes.h"
#include "app/WindowScreens.h"
#include "app/WindowViewer.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "crypto/keybundle.h"
#include "lang/lang.h"
#include "protocol/JidNames.h"
#include "protocol/xmppHeader.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "session/registry/DepartmentManager.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"
#include "storage/localstorage.h"
#include "ui/style/style_auto.h"

#include <QTimer>

namespace {

TWindow::BrowserHelperLinkCloser sessionHelperLinkCloser = nullptr;

// Before the main content exists, a banner is first shown only once the process has run
// this long: a quick start shows none.
constexpr uint64 kSessionBannerQuietMs = 5000;

// A credential box, once while it is open; its closing tells the window.
void sessionCredentialBox(TWindow *window, QPointer<QWidget> &box,
                          QWidget *(WindowBoxes::*show)(std::function<void()>), const char *what) {
    if (box) return;
    QPointer<TWindow> alive(window);
    box = (windowBoxes()->*show)([alive] {
        if (alive) alive->onXmppSetupSucceed();
    });
    if (box) return;
    // Without the box the sign-in screen asks instead: the session ends, later than the
    // report that asked for the box.
    LOG_W(QStringLiteral("Application Error: no %1 box, the sign-in screen asks instead")
              .arg(QLatin1String(what)));
    QTimer::singleShot(0, window, &TWindow::onLogoutSure);
}

} // namespace

TWindow::BrowserHelperLinkCloser
TWindow::setBrowserHelperLinkCloser(BrowserHelperLinkCloser closer) {
    return std::exchange(sessionHelperLinkCloser, closer);
}

void TWindow::connectXmppSignals() {
    disconnectXmppSignals();
    Xmpp::XmppManager *m = Xmpp::manager();
    if (!m) return;
    using M = Xmpp::XmppManager;
    _xmppConnections = {
        connect(m, &M::serverDiscoverSucceed, this, &TWindow::setupXmpp),
        connect(m, &M::serverDiscoverFailed, this, &TWindow::onDiscoveryFaild),
        connect(m, QOverload<XmppAuthFailCode, QString>::of(&M::loginFailed), this,
                &TWindow::onXmppSetupFailed),
        connect(m, &M::loginSucceed, this, &TWindow::setupSucceed),
        connect(m, &M::connectionChanged, this, &TWindow::updateStatus),
        connect(m, &M::xmppStreamError, this, &TWindow::onXmppStreamError),
        connect(m, &M::peersSelfUpdated, this, &TWindow::onSelfUpdate),
        connect(m, &M::allSyncFetched, this, &TWindow::onSelfUpdate),
        connect(DepartmentManager::shareInstance(), &DepartmentManager::firstLoadedDepartments,
                this, &TWindow::onSelfUpdate),
        connect(m, &M::orvoConnectStateChanged, this, &TWindow::onOrvoConnectStateChanged),
    };
}

void TWindow::disconnectXmppSignals() {
    for (const QMetaObject::Connection &connection : std::exchange(_xmppConnections, {}))
        disconnect(connection);
}

void TWindow::setupXmpp() {
    // Discovery has not answered yet: its success calls this again.
    if (Xmpp::server().xmppHost.isEmpty()) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    if (manager->state() != 0) {
        LOG_W(QStringLiteral("xmpp connect is in progress."));
        return;
    }
    const QString resource = App::resource();
    if (!cAccessToken().isEmpty()) {
        if (!manager->tokenLogin(Xmpp::XmppAuthTypePartnerToken, cAccessToken(), resource))
            LOG_W(QStringLiteral("Application Error: the token login could not start"));
        return;
    }
    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    const QString user = accounts->currentUser();
    const QString mechanism = accounts->userLoginType(user);
    QString password = accounts->userPassword(user);
    if (mechanism == Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOP) {
        // The session road proves the session, not a password: an empty one goes as "0".
        if (password.isEmpty()) password = QStringLiteral("0");
        (void)manager->login(user, password, resource, QStringLiteral("0"), true);
        updateStatus();
    } else if (mechanism == Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD) {
        if (!password.isEmpty()) {
            (void)manager->passwordLogin(user, password, resource, true);
        } else {
            setupPasswordBox();
        }
        updateStatus();
    }
}

void TWindow::onDiscoveryFaild() {
    Local::writeDiscoverServerKey(QString(), false);
    Local::writeServerConfig(QString());
    XmppStorage::AccountManager::shareInstance()->setCurrentUser(QString());
    showSessionEndBox(lang(lng_orvo_error_server_discovery));
}

void TWindow::showSessionEndBox(const QString &text) {
    QPointer<TWindow> window(this);
    windowBoxes()->showInform(text, [window] {
        if (window) window->onLogoutSure();
    });
}

void TWindow::confirmThen(const QString &text, const QString &confirmText,
                          void (TWindow::*sure)()) {
    if (isHidden()) showFromTray();
    QPointer<TWindow> window(this);
    windowBoxes()->showConfirm(text, confirmText, [window, sure] {
        if (window) (window.data()->*sure)();
    });
}

void TWindow::setupPasswordBox() {
    sessionCredentialBox(this, _passwordBox, &WindowBoxes::showPasswordBox, "password");
}

void TWindow::setupVerificationCode() {
    sessionCredentialBox(this, _codeBox, &WindowBoxes::showCodeBox, "code");
}

void TWindow::onXmppSetupSucceed() {
    if (_codeBox) {
        updateStatus();
        _codeBox = nullptr;
    }
    if (_passwordBox) {
        updateStatus();
        _passwordBox = nullptr;
    }
}

bool TWindow::openAccountDatabases() {
    const QString self = Xmpp::selfName();
    const QByteArray key = KeyBundleManager::shareInstance()->headKey(self, self);
    // Databases opened with an empty key would read nothing and write nothing.
    if (key.isEmpty()) {
        LOG_E(QStringLiteral("Application Error: the signed-in account has no database key"));
        return false;
    }
    if (!Local::DB::initDB(Xmpp::Utils::nameToBareJid(self, Xmpp::server().xmppDomain), key)) {
        LOG_E(QStringLiteral("Application Error: the account's databases did not open"));
        return false;
    }
    return true;
}

void TWindow::setupSucceed() {
    if (Xmpp::selfName().isEmpty()) return;
    if (!openAccountDatabases()) {
        showSessionEndBox(lang(lng_orvo_error_server_error));
        return;
    }
    if (!_main) {
        _main = windowScreens()->createMain(_body);
        _main->initConnection();
        placeScreen(_main);
        _main->show();
        fixOrder();
    }
    _main->start();
    onSelfUpdate();
}

void TWindow::onXmppSetupFailed(XmppAuthFailCode code, QString info) {
    LOG_E(QStringLiteral("TWindow::onXmppSetupFailed code:%1").arg(int(code)));
    switch (code) {
    case XmppAuthFailConnection: updateStatus(); return;
    case XmppAuthFailNotAuthorized: {
        Xmpp::invalidLoginToken();
        XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
        const QString user = accounts->currentUser();
        accounts->updateUserPassword(user, QString());
        if (!cAccessToken().isEmpty()) {
            showSessionEndBox(lang(lng_bad_access_token));
            return;
        }
        const QString mechanism = accounts->userLoginType(user);
        if (mechanism == Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOP) {
            setupVerificationCode();
        } else if (mechanism == Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD) {
            setupPasswordBox();
        }
        return;
    }
    case XmppAuthFailSessionsExceeded:
        showSessionEndBox(info.isEmpty() ? lang(lng_max_login_sessions) : info);
        return;
    case XmppAuthFailMustUpgrade: windowBoxes()->showForceUpgrade(); return;
    case XmppAuthFailBadPartnerToken: showSessionEndBox(lang(lng_bad_access_token)); return;
    case XmppAuthFailNoPartnerPlatform: showSessionEndBox(lang(lng_bad_server_platform)); return;
    default: return;
    }
}

void TWindow::onXmppStreamError(XmppStreamError code, QString info) {
    LOG_E(QStringLiteral("TWindow::onXmppStreamError code:%1, info:%2").arg(int(code)).arg(info));
    if (code != XmppStreamErrorConflict) return;
    _streamConflict = true;
    // A server that gives no explanation still ends the session with one.
    showSessionEndBox(info.isEmpty() ? lang(lng_user_conflict) : info);
}

void TWindow::onOrvoConnectStateChanged() { updateStatus(); }

void TWindow::updateStatus() {
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    QString text;
    switch (manager->orvoConnectState()) {
    case Xmpp::OrvoConnectDiscovering: text = lang(lng_discoverying_server); break;
    case Xmpp::OrvoConnectConnecting: text = lang(lng_connecting); break;
    case Xmpp::OrvoConnectWaitReconnect:
        text = manager->serverDataRefused() ? lang(lng_server_data_unreadable)
                                            : lang(lng_wait_reconnecting);
        break;
    case Xmpp::OrvoConnectUpgradingDB: text = lang(lng_upgrading_db); break;
    case Xmpp::OrvoConnectFetching: text = lang(lng_fetching_info); break;
    default: hideConnecting(); return;
    }
    if (_streamConflict) return;
    if (!_main && !_connecting && getms(false) <= kSessionBannerQuietMs) return;
    showConnecting(text);
}

void TWindow::showConnecting(const QString &text) {
    if (_connecting) {
        if (_connecting->text() != text) LOG_I(QStringLiteral("connecting banner: %1").arg(text));
        _connecting->set(text);
        placeConnecting();
    } else {
        LOG_I(QStringLiteral("connecting banner: %1").arg(text));
        _connecting = new ConnectingWidget(this, text);
        _connecting->show();
        placeConnecting();
        fixOrder();
    }
    if (_settings) _settings->update();
}

void TWindow::hideConnecting() {
    if (_connecting) {
        _connecting->hide();
        std::exchange(_connecting, nullptr)->deleteLater();
    }
    if (_settings) _settings->update();
}

void TWindow::placeConnecting() {
    if (!_connecting) return;
    // The chat list's width once the main content has one; until then wide enough for the
    // whole text.
    const int width = qMax(int(st::connectingDefaultWidth), _connecting->naturalWidth());
    _connecting->setGeometry(0, height() - _connecting->height(), width, _connecting->height());
    _connecting->update();
}

void TWindow::onSelfUpdate() { updateTrayToolTips(); }

void TWindow::onLogout() {
    confirmThen(lang(lng_sure_logout), lang(lng_settings_logout), &TWindow::onLogoutSure);
}

void TWindow::onLogoutSure() {
    _streamConflict = false;
    App::logOut();
    onSelfUpdate();
}

void TWindow::onSyncData() {
    // The button says what it does: the box says it signs out and deletes the local data.
    confirmThen(lang(lng_sure_sync_data), lang(lng_settings_sync_data), &TWindow::onSyncDataSure);
}

void TWindow::onSyncDataSure() {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->resetSyncVersion();
    // Named while the account is still known; removed once logging out closed them.
    const QString self = Xmpp::selfName();
    const QString bareJid =
        self.isEmpty() ? QString() : Xmpp::Utils::nameToBareJid(self, Xmpp::server().xmppDomain);
    _streamConflict = false;
    App::logOut();
    onSelfUpdate();
    // The person's own choices that no server keeps stay: the chat background, the chats
    // stuck on top.
    QStringList choices;
    for (const char *key : Local::DB::Key::PersonalChoiceKeys) choices << QLatin1String(key);
    if (!bareJid.isEmpty() && !Local::DB::removeDBKeeping(bareJid, choices))
        LOG_W(QStringLiteral("Application Error: the account's databases were not removed"));
}

void TWindow::onLogoutAndQuit() {
    confirmThen(lang(lng_sure_logout_and_quit), lang(lng_box_ok), &TWindow::onLogoutAndQuitSure);
}

void TWindow::onLogoutAndQuitSure() {
    _streamConflict = false;
    App::logOut();
    QTimer::singleShot(1, [] { App::quit(); });
}

void TWindow::logout() {
    _codeBox = nullptr;
    _passwordBox = nullptr;
    // The viewer shows a chat's photos by its history and items: it goes with the session,
    // before the session's histories do.
    if (_mediaView) {
        _mediaView->hide();
        std::exchange(_mediaView, nullptr)->deleteLater();
    }
    disconnectXmppSignals();
    if (sessionHelperLinkCloser) sessionHelperLinkCloser();
}
