#pragma once

// What the sign-in and secret boxes use of the session (the re-login boxes, the security
// key's passcode box, the organisation server box and the change-password box): the saved
// accounts, the sign-in roads, the passcode check, server discovery and the password change,
// with the session manager's answers as signals. The application's session is used unless
// another is set (tests set a recording double).
//
// No code, password or passcode given here is logged or kept.
//
// User-interface thread only.

#include <QMap>
#include <QObject>
#include <QString>

class BoxSession : public QObject {
    Q_OBJECT

public:
    // The saved-accounts store.
    virtual QString currentUser() const = 0;
    virtual void saveAccount(const QString &name) = 0;
    virtual void setCurrentUser(const QString &name) = 0;
    virtual void updateUserLoginType(const QString &name, const QString &type) = 0;
    virtual void updateUserPasswordDuration(const QString &name, qint64 ms) = 0;

    // Sign-in, automatic reconnection off. The code road sends the code as its password.
    virtual QString resource() const = 0;
    virtual void sendLoginRequest(const QMap<QString, QString> &query) = 0;
    virtual void login(const QString &user, const QString &code, const QString &resource,
                       const QString &sessionId) = 0;
    virtual void passwordLogin(const QString &user, const QString &password,
                               const QString &resource) = 0;
    // The whole account logs out; the sign-in screens come back.
    virtual void logOut() = 0;

    // The security key's passcode check for the own account: the id its verdict will carry,
    // empty when none could be started.
    virtual QString authenticatePasscode(const QString &passcode) = 0;
    // The title bar's buttons again (security mode may now be offered).
    virtual void refreshTitleButtons() = 0;

    // Forgets the chosen server: the record, the stored discovery key, the cached
    // configuration.
    virtual void clearServerChoice() = 0;
    virtual void discoverServer(const QString &identifier) = 0;
    virtual QString serverName() const = 0;
    virtual QString serverDescription() const = 0;

    // 2 while connected.
    virtual int state() const = 0;
    // Whether the text is the secret the session signed in with.
    virtual bool checkOldPassword(const QString &text) const = 0;
    virtual void changePassword(const QString &newPassword) = 0;

signals:
    void loginSucceed();
    void reloginSucceed();
    void loginFailed(int code, QString text);
    void upgradingDB();
    void upgradedDB();
    void desktopLoginRequest(int returnCode, QString session);
    void passcodeAuthSucceed(QString id);
    // code 0: the passcode does not match; else the service gave no verdict.
    void passcodeAuthFailed(QString id, int code);
    void serverDiscoverSucceed();
    void serverDiscoverFailed();
    void changePasswordResult(bool ok, QString text);
};

// The set one, else the application's. The setter returns the one set before (null for the
// application's); null restores the application's.
BoxSession *boxSession();
BoxSession *setBoxSession(BoxSession *session);
