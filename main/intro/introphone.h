#pragma once

// The account step (stage 1 of the login container): the account (a phone number grouped
// after the chosen country), the password and "Store Password", signing in at once by the
// password mechanism. Links lead to the code login, the directory login and the password
// reset. Accounts used here before (at most five, the most recent first) are offered under
// an arrow beside the account, the most recent one already filled in and selected whenever
// the step shows, so that typing an account replaces it. Started with a partner's access
// token, the step is only a header and a button that signs in with it.
//
// The store-password choice is made before the login starts: the saved password's validity
// follows the box, so the session manager keeps the password exactly when asked, and an
// unticked box drops a password kept from before.
//
// Login results count only while this step is the container's current one; a login the
// server refuses inside its authentication (which the session manager does not report for
// a login the user started) ends as a failure with the manager's last error text.
//
// User-interface thread only.

#include "main/intro/introstage.h"
#include "session/login/XmppManager.h"

#include <QList>

class CountryInput;
class EnterpriseInput;
class FlatButton;
class FlatCheckbox;
class FlatLabel;
class IconedButton;
class ImageButton;
class LinkButton;
class PasswordFlatInput;
class PhonePartInput;

class IntroPhone : public IntroErrorStage {
    Q_OBJECT

public:
    explicit IntroPhone(IntroWidget *parent);

    void activate() override;
    void deactivate() override;
    void onNext() override;
    void onBack() override {}
    bool hasBack() const override { return true; }

    // "u" and the account text, trimmed, without any blank: the XMPP user name.
    QString loginUsername() const;
    bool tokenRoad() const { return _tokenRoad; }
    // Whether a login this step started is under way.
    bool signingIn() const { return _signingIn; }

    PhonePartInput *accountInput() const { return _phone; }
    PasswordFlatInput *passwordInput() const { return _pwd; }
    FlatButton *nextButton() const { return _next; }
    FlatCheckbox *storePassword() const { return _store; }
    CountryInput *countryInput() const { return _country; }
    EnterpriseInput *serverField() const { return _server; }
    ImageButton *historyArrow() const { return _historyArrow; }
    QWidget *historyList() const { return _history; }
    const QList<IconedButton *> &historyRows() const { return _historyRows; }
    LinkButton *codeLink() const { return _code; }
    LinkButton *ldapLink() const { return _ldap; }
    LinkButton *resetLink() const { return _reset; }

public slots:
    void onSubmitPwd(bool force = false);
    void onAccessTokenLogin();
    void onVerificationCodeLogin();
    void onVerificationLdapLogin();
    void onResetPwd();
    void onSelectHistoryAccount();
    void onSslFatalError();
    void onLoginFailed(XmppAuthFailCode failCode, const QString &description);
    void onLoginSucceed();
    void enableAll(bool focusAccount);
    void disableAll();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    QRect errorRect() const override;
    FlatInput *errorInput() const override;
    bool loginRunning() const override { return _signingIn; }
    void loginRefused(const QString &text) override;

private:
    bool isCurrent() const;
    void toggleHistory();
    void setSigningIn(bool on);

    bool _tokenRoad = false;
    bool _signingIn = false;
    FlatButton *_next;
    QRect _header;
    EnterpriseInput *_server;
    CountryInput *_country;
    PhonePartInput *_phone;
    PasswordFlatInput *_pwd;
    ImageButton *_historyArrow;
    QWidget *_history;
    QList<IconedButton *> _historyRows;
    FlatLabel *_split;
    LinkButton *_code, *_ldap, *_reset;
    FlatCheckbox *_store;
};
