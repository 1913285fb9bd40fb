#include "app/SignInForm.h"

#include "app/AppClientIdentity.h"
#include "app/PlaceholderScreens.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "protocol/xmppHeader.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "ui/style/style_auto.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kSignInWidth = 280;
constexpr int kSignInFieldHeight = 32;
constexpr int kSignInErrorHeight = 60;

} // namespace

SignInForm::SignInForm(QWidget *parent) : IntroScreen(parent) {
    _account = new QLineEdit(this);
    _account->setPlaceholderText(lang(lng_phone_ph));
    _password = new QLineEdit(this);
    _password->setPlaceholderText(lang(lng_intro_password));
    _password->setEchoMode(QLineEdit::Password);
    _password->setAttribute(Qt::WA_InputMethodEnabled, false);
    _signIn = new QPushButton(lang(lng_signin_title), this);
    _signIn->setDefault(true);
    _error = new QLabel(this);
    // The failure texts may be the server's own: never read as markup.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette palette = _error->palette();
    palette.setColor(QPalette::WindowText, st::introErrColor->color);
    _error->setPalette(palette);
    for (QWidget *widget : {static_cast<QWidget *>(_account), static_cast<QWidget *>(_password),
                            static_cast<QWidget *>(_signIn), static_cast<QWidget *>(_error)}) {
        widget->setFont(st::introFont->qfont);
    }
    setTabOrder(_account, _password);
    setTabOrder(_password, _signIn);

    connect(_account, &QLineEdit::returnPressed, this, [this] { _password->setFocus(); });
    connect(_password, &QLineEdit::returnPressed, this, &SignInForm::submit);
    connect(_signIn, &QPushButton::clicked, this, &SignInForm::submit);
    connect(_account, &QLineEdit::textEdited, this, [this] { showError(QString()); });
    connect(_password, &QLineEdit::textEdited, this, [this] { showError(QString()); });

    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(manager, QOverload<XmppAuthFailCode, QString>::of(&M::loginFailed), this,
                &SignInForm::onLoginFailed);
        connect(manager, &M::loginSucceed, this, &SignInForm::onLoginSucceed);
        connect(manager, &M::sslFatalError, this, &SignInForm::onSslFatalError);
        // A refusal in the SASL exchange of a login the user started is not reported as a
        // failure: the client closes the connection and the refusal stays as the manager's
        // last error text. Without this the form would wait for ever.
        connect(manager, &M::connectionChanged, this, [this, manager] {
            if (_signingIn && manager->state() == 0)
                onLoginFailed(XmppAuthFailConnection, manager->lastErrorText());
        });
        // While this form signs in, the window's banner follows the connection.
        connect(manager, &M::orvoConnectStateChanged, this, [this] {
            if (!_signingIn) return;
            if (TWindow *window = App::wnd()) window->updateStatus();
        });
    }
    if (TWindow *window = App::wnd()) window->hideConnecting();
    _account->setFocus();
}

QString SignInForm::loginUsername(const QString &account) {
    QString name = account.trimmed();
    name.remove(QLatin1Char(' '));
    if (name.isEmpty()) return QString();
    return name.startsWith(QLatin1Char('u')) ? name : QStringLiteral("u") + name;
}

QString SignInForm::failureText(XmppAuthFailCode code, const QString &description) {
    if (!description.isEmpty()) return description;
    switch (code) {
    case XmppAuthFailNotAuthorized: return lang(lng_bad_password);
    case XmppAuthFailAccountLocked: return lang(lng_user_locked);
    case XmppAuthFailConflict: return lang(lng_user_conflict);
    case XmppAuthFailSessionsExceeded: return lang(lng_max_login_sessions);
    case XmppAuthFailBadPartnerToken: return lang(lng_bad_access_token);
    case XmppAuthFailNoPartnerPlatform: return lang(lng_bad_server_platform);
    case XmppAuthFailConnection: return lang(lng_bad_network);
    default: return QString();
    }
}

QString SignInForm::errorText() const { return _error->text(); }

void SignInForm::animShow(const QPixmap &, bool) {
    show();
    setInnerFocus();
}

void SignInForm::setInnerFocus() {
    if (_account->text().isEmpty()) {
        _account->setFocus();
    } else {
        _password->setFocus();
    }
}

void SignInForm::onIntroNext() {
    const QString current = XmppStorage::AccountManager::shareInstance()->currentUser();
    if (_account->text().isEmpty() && !current.isEmpty()) _account->setText(current);
    setInnerFocus();
}

void SignInForm::submit() {
    if (_signingIn) return;
    showError(QString());
    const QString user = loginUsername(_account->text());
    if (user.isEmpty()) {
        showError(lang(lng_intro_login_empty_phone));
        _account->setFocus();
        return;
    }
    // Not trimmed: a password of blanks is a password.
    const QString password = _password->text();
    if (password.isEmpty()) {
        showError(lang(lng_empty_password));
        _password->setFocus();
        return;
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) {
        showError(lang(lng_bad_network));
        return;
    }
    if (Xmpp::server().xmppHost.isEmpty()) {
        // Discovery did not answer (yet): ask again unless it is under way.
        LOG_I(QStringLiteral("Sign-in form: the server is not discovered yet"));
        showError(lang(lng_orvo_error_server_discovery));
        if (!Xmpp::server().discoverReply) manager->fetchServerConfig();
        return;
    }
    XmppStorage::AccountManager *accounts = XmppStorage::AccountManager::shareInstance();
    accounts->saveAccount(user);
    accounts->setCurrentUser(user);
    accounts->updateUserLoginType(
        user, Xmpp::XmppSaslMechanism::XmppSaslMechanismZIRADESKTOPSIGNATUREPWD);
    LOG_I(QStringLiteral("Sign-in form: signing in as %1").arg(user));
    setSigningIn(true);
    if (!manager->passwordLogin(user, password, App::resource(), false)) {
        setSigningIn(false);
        showError(lang(lng_bad_network));
    }
}

void SignInForm::onLoginFailed(XmppAuthFailCode code, const QString &description) {
    if (!_signingIn) return;
    setSigningIn(false);
    // No connection is under way any more, whatever state the last report left.
    if (TWindow *window = App::wnd()) window->hideConnecting();
    LOG_I(QStringLiteral("Sign-in form: the login failed, code %1").arg(int(code)));
    showError(failureText(code, description));
    _password->selectAll();
    _password->setFocus();
}

void SignInForm::onLoginSucceed() {
    if (!_signingIn) return;
    setSigningIn(false);
    TWindow *window = App::wnd();
    if (!window) return;
    if (!window->openAccountDatabases()) {
        showError(lang(lng_orvo_error_server_error));
        // Not inside the session manager's own report.
        QTimer::singleShot(0, this, [] { App::logOut(); });
        return;
    }
    LOG_I(QStringLiteral("Sign-in form: signed in"));
    // The password is not kept: the next start shows this form again.
    XmppStorage::AccountManager::shareInstance()->updateUserPasswordDuration(Xmpp::selfName(), 0);
    window->setupMain(true);
}

void SignInForm::onSslFatalError() {
    if (!_signingIn) return;
    setSigningIn(false);
    if (TWindow *window = App::wnd()) window->hideConnecting();
    showError(lang(lng_security_ssl_fatal_error));
}

void SignInForm::showError(const QString &text) { _error->setText(text); }

void SignInForm::setSigningIn(bool on) {
    _signingIn = on;
    _password->setEnabled(!on);
    _signIn->setEnabled(!on);
    if (on) setFocus();
}

int SignInForm::fieldsTop() const {
    return height() / 3 + int(st::introFont->height) + 3 * int(st::introSkip);
}

void SignInForm::paintEvent(QPaintEvent *) {
    placeholderPaintHeading(this, lang(lng_signin_title));
}

void SignInForm::resizeEvent(QResizeEvent *) {
    const int left = (width() - kSignInWidth) / 2, skip = int(st::introSkip);
    int y = fieldsTop();
    _account->setGeometry(left, y, kSignInWidth, kSignInFieldHeight);
    y += kSignInFieldHeight + skip;
    _password->setGeometry(left, y, kSignInWidth, kSignInFieldHeight);
    y += kSignInFieldHeight + 2 * skip;
    _signIn->setGeometry(left, y, kSignInWidth, kSignInFieldHeight);
    y += kSignInFieldHeight + skip;
    _error->setGeometry(left, y, kSignInWidth, kSignInErrorHeight);
}
