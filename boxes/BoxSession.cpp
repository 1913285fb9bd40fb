#include "boxes/BoxSession.h"

#include "app/AppClientIdentity.h"
#include "app/appaccessors.h"
#include "app/title.h"
#include "app/window.h"
#include "protocol/JidNames.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/ops/RezaDuvir.h"
#include "session/registry/AccountManager.h"
#include "storage/localstorage.h"

#include <QPointer>

#include <utility>

namespace {

XmppStorage::AccountManager *accounts() { return XmppStorage::AccountManager::shareInstance(); }

// The session manager, the saved accounts and the security key's check of the process.
class ApplicationBoxSession : public BoxSession {
public:
    ApplicationBoxSession() {
        connect(Xmpp::security(), &Xmpp::RezaDuvir::authSucceed, this,
                &BoxSession::passcodeAuthSucceed);
        connect(Xmpp::security(), &Xmpp::RezaDuvir::authFailed, this,
                [this](const QString &id, Xmpp::SecurityAuthFailCode code) {
                    emit passcodeAuthFailed(id, int(code));
                });
    }

    // The session manager comes and goes with sign-ins; the one of the moment is followed.
    void follow() {
        Xmpp::XmppManager *manager = Xmpp::manager();
        if (!manager || _followed == manager) return;
        _followed = manager;
        using M = Xmpp::XmppManager;
        connect(manager, &M::loginSucceed, this, [this] {
            _loginRunning = false;
            emit loginSucceed();
        });
        connect(manager, &M::reloginSucceed, this, [this] {
            _loginRunning = false;
            emit reloginSucceed();
        });
        connect(manager, qOverload<XmppAuthFailCode, QString>(&M::loginFailed), this,
                [this](XmppAuthFailCode code, const QString &text) {
                    _loginRunning = false;
                    emit loginFailed(int(code), text);
                });
        // The session manager does not report a refusal inside the authentication of a login
        // the user started (the connection just closes): a box's login reports it here, with
        // the manager's text of the refusal, or the box would wait on with nothing shown.
        // Once the stream is authenticated the login was not refused: a later loss of the
        // connection is the session's, not the box's.
        connect(manager, &M::connectionChanged, this, [this, manager] {
            if (!_loginRunning || manager->state() == 1) return;
            _loginRunning = false;
            if (manager->state() == 0)
                emit loginFailed(int(XmppAuthFailConnection), manager->lastErrorText());
        });
        connect(manager, &Xmpp::XmppManager::upgradingDB, this, &BoxSession::upgradingDB);
        connect(manager, &Xmpp::XmppManager::upgradedDB, this, &BoxSession::upgradedDB);
        connect(manager, &Xmpp::XmppManager::desktopLoginRequest, this,
                &BoxSession::desktopLoginRequest);
        connect(manager, &Xmpp::XmppManager::serverDiscoverSucceed, this,
                &BoxSession::serverDiscoverSucceed);
        connect(manager, &Xmpp::XmppManager::serverDiscoverFailed, this,
                &BoxSession::serverDiscoverFailed);
        connect(manager, &Xmpp::XmppManager::changePasswordResult, this,
                &BoxSession::changePasswordResult);
    }

    QString currentUser() const override { return accounts()->currentUser(); }
    void saveAccount(const QString &name) override { accounts()->saveAccount(name); }
    void setCurrentUser(const QString &name) override { accounts()->setCurrentUser(name); }
    void updateUserLoginType(const QString &name, const QString &type) override {
        accounts()->updateUserLoginType(name, type);
    }
    void updateUserPasswordDuration(const QString &name, qint64 ms) override {
        accounts()->updateUserPasswordDuration(name, ms);
    }

    QString resource() const override { return App::resource(); }
    void sendLoginRequest(const QMap<QString, QString> &query) override {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->sendLoginRequest(query);
    }
    void login(const QString &user, const QString &code, const QString &resource,
               const QString &sessionId) override {
        // Running only once the manager started it: the teardown of an earlier connection
        // inside the call is not this login's refusal.
        if (Xmpp::XmppManager *manager = Xmpp::manager())
            _loginRunning = manager->login(user, code, resource, sessionId, false);
    }
    void passwordLogin(const QString &user, const QString &password,
                       const QString &resource) override {
        if (Xmpp::XmppManager *manager = Xmpp::manager())
            _loginRunning = manager->passwordLogin(user, password, resource, false);
    }
    void logOut() override { App::logOut(); }

    QString authenticatePasscode(const QString &passcode) override {
        const QString jid = Xmpp::Utils::nameToBareJid(Xmpp::selfName(), Xmpp::server().xmppDomain);
        return Xmpp::security()->authenticate(jid, passcode);
    }
    void refreshTitleButtons() override {
        TWindow *window = App::wnd();
        if (auto *title = qobject_cast<TitleWidget *>(window ? window->getTitle() : nullptr))
            title->showUpdateBtn();
    }

    void clearServerChoice() override {
        Xmpp::server().clear();
        Local::writeDiscoverServerKey(QString(), false);
        Local::writeServerConfig(QString());
    }
    void discoverServer(const QString &identifier) override {
        Xmpp::server().discoverServer(identifier);
    }
    QString serverName() const override { return Xmpp::server().serverInfo.name; }
    QString serverDescription() const override { return Xmpp::server().serverInfo.description; }

    int state() const override {
        Xmpp::XmppManager *manager = Xmpp::manager();
        return manager ? manager->state() : 0;
    }
    bool checkOldPassword(const QString &text) const override {
        Xmpp::XmppManager *manager = Xmpp::manager();
        return manager && manager->checkOldPassword(text);
    }
    void changePassword(const QString &newPassword) override {
        if (Xmpp::XmppManager *manager = Xmpp::manager())
            (void)manager->changePassword(newPassword);
    }

private:
    QPointer<Xmpp::XmppManager> _followed;
    bool _loginRunning = false;
};

BoxSession *installed = nullptr;

ApplicationBoxSession *applicationSession() {
    static auto *session = new ApplicationBoxSession();
    session->follow();
    return session;
}

} // namespace

BoxSession *boxSession() { return installed ? installed : applicationSession(); }

BoxSession *setBoxSession(BoxSession *session) { return std::exchange(installed, session); }
