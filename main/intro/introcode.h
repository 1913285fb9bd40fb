#pragma once

// The verification code step (stage 2 of the login container for code login): the account,
// "Send" asking the application server ("/app/desktopLogin", through the session manager) to
// send a one-time code to the account's mobile app, the code, and "LOGIN" signing in by the
// session-id mechanism with the code as the password and the session id the request
// returned. After a successful request "Send" is blocked for 60 seconds, counting down.
//
// Only answers to a request of this step count; an answer without a session id is a failed
// request. Login results count only while this step is the container's current one; a login
// the server refuses inside its authentication (not reported by the session manager for a
// login the user started) ends as a failure with the manager's last error text.
//
// User-interface thread only.

#include "main/intro/introstage.h"
#include "session/login/XmppManager.h"

#include <QMap>

class CodeInput;
class CountryInput;
class EnterpriseInput;
class FlatButton;
class FlatLabel;
class LinkButton;
class PhonePartInput;

class IntroCode : public IntroErrorStage {
    Q_OBJECT

public:
    explicit IntroCode(IntroWidget *parent);

    void activate() override;
    void prepareShow() override;
    void deactivate() override;
    void onNext() override;
    void onBack() override;
    bool hasBack() const override { return true; }

    // "u" and the account text, trimmed, without any blank: the XMPP user name.
    QString loginUsername() const;
    // The description's text with its link to `url` (the deployment's page of the mobile
    // app), or without a link for none.
    static QString descriptionText(const QString &url);
    // The query of a code request for the user name (the items in key order).
    static QMap<QString, QString> requestQuery(const QString &user);

    int resendSeconds() const { return _countdown->seconds(); }
    bool requestPending() const { return _requestPending; }
    bool signingIn() const { return _signingIn; }
    const QString &sentCode() const { return _sentCode; }

    PhonePartInput *accountInput() const { return _phone; }
    CodeInput *codeInput() const { return _code; }
    FlatButton *nextButton() const { return _next; }
    FlatButton *getCodeButton() const { return _getCode; }
    QString getCodeText() const { return _countdown->text(); }
    LinkButton *ldapLink() const { return _ldap; }
    LinkButton *phoneLink() const { return _phoneLink; }

public slots:
    void onSubmitCode(bool force = false);
    void onGetCode();
    void refreshResend();
    void onDesktopLoginRequest(int returnCode, const QString &session);
    void onLoginFailed(XmppAuthFailCode failCode, const QString &description);
    void onLoginSucceed();
    void onVerificationOrvoidLogin();
    void onVerificationPhoneLogin();
    void updateDescText() { update(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    QRect errorRect() const override;
    FlatInput *errorInput() const override;
    bool loginRunning() const override { return _signingIn; }
    void loginRefused(const QString &text) override;
    void flashError() override;

private:
    bool isCurrent() const;
    void requestFailed(const QString &text);

    FlatButton *_next;
    FlatLabel *_desc;
    FlatLabel *_split;
    QRect _header;
    CodeInput *_code;
    QString _sentCode;
    EnterpriseInput *_server;
    CountryInput *_country;
    PhonePartInput *_phone;
    FlatButton *_getCode;
    IntroResendCountdown *_countdown;
    LinkButton *_ldap, *_phoneLink;
    bool _requestPending = false;
    bool _signingIn = false;
};
