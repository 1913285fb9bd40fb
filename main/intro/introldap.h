#pragma once

// The directory login step: the user types the organisation's directory identifier and the
// password; the step asks the application server ("/app/get_user") for the account's XMPP
// user name and signs in with it by password. Links lead to the phone-number step and to the
// code login step. Failures end as one line on the step's error line.
//
// Only the latest lookup's reply counts, and a reply after the step's deletion is dropped.
// Login results and desktop-login answers are taken only while this step is the container's
// current one (desktop-login answers also only while a request of this step is pending).
//
// User-interface thread only.

#include "main/intro/introstage.h"
#include "session/login/XmppManager.h"

class EnterpriseInput;
class FlatButton;
class FlatInput;
class FlatLabel;
class LinkButton;
class QNetworkReply;

class IntroLdap : public IntroErrorStage {
    Q_OBJECT

public:
    explicit IntroLdap(IntroWidget *parent);
    ~IntroLdap() override;

    void activate() override;
    void prepareShow() override;
    void deactivate() override;
    void onNext() override;
    void onBack() override;
    bool hasBack() const override { return true; }

    // The looked-up user name with every space removed: the one name of the login, the
    // databases and the saved password's validity.
    QString loginUsername() const;
    // The form body of a lookup, each value percent-encoded.
    static QString lookupBody(const QString &key, const QString &password);

    FlatInput *idInput() const { return _id; }
    FlatInput *passwordInput() const { return _password; }
    FlatButton *nextButton() const { return _next; }
    EnterpriseInput *serverField() const { return _server; }

    // Marks a desktop-login request of this step as pending.
    void setDesktopRequestPending(bool pending) { _desktopPending = pending; }

signals:
    void getUsernameResult();
    void getUsernameResultWithoutLogin();

public slots:
    void login();
    void loginWithCode();
    void loginWithPassword();
    void onLoginFailed(XmppAuthFailCode failCode, const QString &description);
    void onLoginSucceed();
    void onDesktopLoginRequest(int returnCode, const QString &session);
    void onVerificationCodeLogin();
    void onVerificationPhoneLogin();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    QRect errorRect() const override;
    FlatInput *errorInput() const override;
    bool loginRunning() const override { return _signingIn; }
    void loginRefused(const QString &text) override;

private:
    bool isCurrent() const;
    void getUsernameByOrvoID(bool login);
    void lookupDone(QNetworkReply *reply, bool login);

    FlatButton *_next;
    EnterpriseInput *_server;
    LinkButton *_code, *_phone;
    QRect _header;
    FlatInput *_id, *_password;
    FlatLabel *_split;
    QString _username, _passwordSent, _key;
    quint64 _lookup = 0; // the pending lookup's key, 0 when none
    bool _desktopPending = false;
    bool _signingIn = false;
};
