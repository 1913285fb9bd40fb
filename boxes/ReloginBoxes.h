#pragma once

// The two held boxes that sign the saved account in again when its automatic sign-in was
// refused, without the sign-in screens:
//
// loginCodeVerifyBox (code accounts, "ZIRA-DESKTOP"): asks the application server for a
// desktop-login session as soon as it exists (and again on its request button); the user
// types the code the mobile client shows, which signs in with the latest session id.
//
// loginPasswordBox (password accounts, "PRIO-JMPWIMO-IMUSTVHLW-HPF"): the password, and
// whether it is stored for later automatic sign-ins (a validity of 100 years, else 0).
//
// Both close on a sign-in (or the database upgrade that follows one), show a refusal in one
// error line under the field (a server text wins over the built-in ones), open the forced
// upgrade box on 1001, and log the whole account out from the cross in their title. Sign-in
// attempts are neither counted nor throttled. No code or password is logged or kept.
//
// User-interface thread only.

#include "lang/lang_keys.h"
#include "ui/boxes/AbstractBox.h"
#include "ui/text/text.h"

#include <QMap>

class BoxButton;
class FlatButton;
class FlatCheckbox;
class ImageButton;
class InputField;
class PasswordFlatInput;

// The error line's key for a refused sign-in without a server text, or lngkeys_cnt when the
// line stays as it was.
LangKey reloginFailureKey(bool passwordBox, int code);

class loginCodeVerifyBox : public AbstractBox {
    Q_OBJECT

public:
    loginCodeVerifyBox();

    // The desktop-login request of the saved account: exactly "username", "deviceName",
    // "platform", "appVersion" and "resource".
    static QMap<QString, QString> loginRequestQuery();

    InputField *field() const { return _code; }
    BoxButton *submitButton() const { return _submit; }
    BoxButton *requestButton() const { return _request; }
    ImageButton *logoutButton() const { return _logout; }
    const QString &errorText() const { return _error; }
    const QString &sessionId() const { return _session; }

public slots:
    void onSubmitClick();
    void onRequestClick();
    void onSubmit();
    void onCodeChanged();
    void didLogin();
    void didLoginFailed(int code, QString info);
    void onDesktopLoginRequest(int returnCode, QString session);
    void onLogout();
    void onUpgradingDB();
    void onUpgradedDB() {}

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    // Set by the first sign-in that ends the box: the session may report it more than once
    // (login and relogin, or the databases being upgraded), and the box closes once.
    bool _loggedIn = false;
    int textWidth() const;

    int _textHeight = 0;
    QString _title;
    Text _about;
    BoxButton *_submit = nullptr;
    BoxButton *_request = nullptr;
    InputField *_code = nullptr;
    ImageButton *_logout = nullptr;
    QString _session;
    QString _error;
};

class loginPasswordBox : public AbstractBox {
    Q_OBJECT

public:
    // The saved password's validity with "Store Password" checked: 100 years of 365 days.
    static constexpr qint64 kStoredPasswordMs = 3153600000000LL;

    loginPasswordBox();

    PasswordFlatInput *field() const { return _password; }
    FlatCheckbox *storeCheckbox() const { return _store; }
    FlatButton *loginButton() const { return _login; }
    ImageButton *logoutButton() const { return _logout; }
    const QString &errorText() const { return _error; }

public slots:
    void onPasswordStore() {}
    void onSubmitClick();
    void onSubmit();
    void onCodeChanged();
    void didLogin();
    void didLoginFailed(int code, QString description = QString());
    void onLogout();
    void onUpgradingDB();
    void onUpgradedDB() {}

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    // Set by the first sign-in that ends the box: the session may report it more than once
    // (login and relogin, or the databases being upgraded), and the box closes once.
    bool _loggedIn = false;
    PasswordFlatInput *_password = nullptr;
    FlatCheckbox *_store = nullptr;
    FlatButton *_login = nullptr;
    ImageButton *_logout = nullptr;
    QString _title;
    QString _error;
};
