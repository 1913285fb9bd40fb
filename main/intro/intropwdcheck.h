#pragma once

// The password step (stage 2 of the login container for password login): the account typed
// on the account step as the header, the password, "Store Password" and "LOGIN", signing in
// by the password mechanism. A "Reset Password" link is offered when the server can send SMS
// codes. After a sign-up or a password reset the step signs in by itself with the new
// credentials, keeping the user's store-password choice, and the container forgets the new
// password once the login has started.
//
// The store-password choice is made before the login starts, as on the account step. Login
// results count only while this step is shown or being slid in.
//
// User-interface thread only.

#include "main/intro/introstage.h"
#include "session/login/XmppManager.h"

class FlatButton;
class FlatCheckbox;
class FlatLabel;
class LinkButton;
class PasswordFlatInput;

class IntroPwdCheck : public IntroErrorStage {
    Q_OBJECT

public:
    explicit IntroPwdCheck(IntroWidget *parent);

    void activate() override;
    void prepareShow() override;
    void deactivate() override;
    void onNext() override { onSubmitPwd(false); }
    void onBack() override;
    bool hasBack() const override { return true; }

    // "u" and the container's phone number, trimmed, without any blank.
    QString loginUsername() const;
    bool signingIn() const { return _signingIn; }

    // The password as if typed (the input's changed() is emitted).
    void setPassword(const QString &password);

    PasswordFlatInput *passwordInput() const { return _pwd; }
    FlatButton *nextButton() const { return _next; }
    FlatCheckbox *storePassword() const { return _store; }
    LinkButton *resetLink() const { return _reset; }

public slots:
    void onSubmitPwd(bool force = false);
    void onLoginFailed(XmppAuthFailCode failCode, const QString &description);
    void onLoginSucceed();
    void onRegisterSucceed();
    void onResetPwdSucceed();
    void onResetPwd();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    QRect errorRect() const override;
    FlatInput *errorInput() const override;
    bool loginRunning() const override { return _signingIn; }
    void loginRefused(const QString &text) override;

private:
    bool isMine() const;
    void followUp(const QString &username, const QString &password);

    FlatButton *_next;
    LinkButton *_reset;
    FlatLabel *_desc;
    QRect _header;
    PasswordFlatInput *_pwd;
    FlatCheckbox *_store;
    bool _signingIn = false;
};
