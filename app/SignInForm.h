#pragma once

// The interim sign-in screen, until the sign-in steps exist: an account, a password and
// "Sign in" over the session manager's real password road. The account is the XMPP user name
// with or without its "u" (the printed "u1001" and the typed "1001" both sign in as u1001).
// Submitting remembers the account as the current one with the password mechanism (the
// password itself is not kept: the next start asks again) and logs in without automatic
// reconnection; the banner of the window follows the connection meanwhile. A refused login
// shows the failure under the form (also a refusal that ends only in a closed connection); a login
// that succeeds opens the account's databases and hands over to the main content (setupMain). It
// goes when the sign-in steps come.
//
// User-interface thread only.

#include "app/WindowScreens.h"

class QLabel;
class QLineEdit;
class QPushButton;

enum XmppAuthFailCode : qint32;

class SignInForm : public IntroScreen {
    Q_OBJECT

public:
    explicit SignInForm(QWidget *parent);

    void animShow(const QPixmap &bgAnimCache, bool back) override;
    void stopAnimation() override {}
    void setInnerFocus() override;
    // Puts the current account into the account field.
    void onIntroNext() override;

    // The XMPP user name of an account as typed: trimmed, every blank removed, and "u" in
    // front unless it starts with one; empty when nothing is left.
    static QString loginUsername(const QString &account);
    // The text shown for a refused login: the server's description when there is one, else
    // the text of the code (none for a code without one).
    static QString failureText(XmppAuthFailCode code, const QString &description);

    QLineEdit *accountField() const { return _account; }
    QLineEdit *passwordField() const { return _password; }
    QPushButton *signInButton() const { return _signIn; }
    QString errorText() const;
    // Whether a login this form started is under way.
    bool signingIn() const { return _signingIn; }

public slots:
    void submit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onLoginFailed(XmppAuthFailCode code, const QString &description);
    void onLoginSucceed();
    void onSslFatalError();
    void showError(const QString &text);
    void setSigningIn(bool on);
    // The top of the form's fields.
    int fieldsTop() const;

    QLineEdit *_account = nullptr;
    QLineEdit *_password = nullptr;
    QPushButton *_signIn = nullptr;
    QLabel *_error = nullptr;
    bool _signingIn = false;
};
