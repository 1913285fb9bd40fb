#include "main/intro/intropwdcheck.h"

#include "app/AppClientIdentity.h"
#include "app/WindowBoxes.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/intro/introwidget.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/flatlabel.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

const QString kPasswordMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");

} // namespace

IntroPwdCheck::IntroPwdCheck(IntroWidget *parent) : IntroErrorStage(parent) {
    _next = new FlatButton(this, lang(lng_intro_login), st::btnIntroNext);
    _reset = new LinkButton(this, lang(lng_login_password_reset_link), st::btnDefLink);
    _reset->hide();
    _desc = new FlatLabel(this, lang(lng_login_password_input), st::introLabel,
                          st::introLabelTextStyle);
    _pwd = new PasswordFlatInput(this, st::inpIntroPassword, lang(lng_intro_password));
    _store = new FlatCheckbox(this, lang(lng_signin_store_password), false, st::cbDefFlat);

    hide();
    if (parent) setGeometry(parent->innerRect());
    connect(_next, &FlatButton::clicked, this, [this] { onSubmitPwd(false); });
    connect(_pwd, &FlatInput::changed, this, &IntroPwdCheck::onInputChange);
    if (parent) {
        connect(parent, &IntroWidget::registerSucceed, this, &IntroPwdCheck::onRegisterSucceed);
        connect(parent, &IntroWidget::resetPwdSucceed, this, &IntroPwdCheck::onResetPwdSucceed);
    }
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(manager, QOverload<XmppAuthFailCode, QString>::of(&M::loginFailed), this,
                &IntroPwdCheck::onLoginFailed);
        connect(manager, &M::loginSucceed, this, &IntroPwdCheck::onLoginSucceed);
    }
    followLogins();
    connect(_reset, &LinkButton::clicked, this, &IntroPwdCheck::onResetPwd);
    _pwd->setEchoMode(QLineEdit::Password);
    _pwd->setAttribute(Qt::WA_InputMethodEnabled, false);
    _store->show();
    update();
}

bool IntroPwdCheck::isMine() const {
    IntroWidget *container = intro();
    if (!container) return false;
    // A follow-up login may end while the step still slides in.
    return container->currentStage() == this ||
           (container->moving() && container->stage(container->current() + container->moving()) ==
                                       static_cast<const IntroStage *>(this));
}

QString IntroPwdCheck::loginUsername() const {
    QString phone = intro() ? intro()->getPhone().trimmed() : QString();
    phone.remove(QLatin1Char(' '));
    return QStringLiteral("u") + phone;
}

void IntroPwdCheck::activate() {
    _reset->setVisible(Xmpp::server().functionInfo.smsMessage);
    show();
    _pwd->setFocus();
}

void IntroPwdCheck::prepareShow() { _pwd->setText(QString()); }

void IntroPwdCheck::deactivate() {
    hide();
    _pwd->clearFocus();
}

void IntroPwdCheck::onBack() {
    if (IntroWidget *container = intro()) container->onIntroBack();
}

void IntroPwdCheck::setPassword(const QString &password) {
    _pwd->clear();
    _pwd->setText(password);
    _pwd->onTextEdited();
}

void IntroPwdCheck::onSubmitPwd(bool force) {
    if (_pwd->text().isEmpty()) {
        showError(lang(lng_empty_password));
        return;
    }
    if (!force && !_pwd->isEnabled()) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    _pwd->setEnabled(false);
    _next->setEnabled(false);
    _store->setEnabled(false);
    setFocus();
    showError(QString());
    // Not trimmed: a password of blanks is a password.
    const QString password = _pwd->text();
    const QString user = loginUsername();
    rememberAccount(user, kPasswordMechanism);
    keepPassword(user, _store->checked());
    LOG_I(QStringLiteral("Password step: signing in as %1").arg(user));
    // Running only once started: the teardown of an earlier connection inside the call is
    // not this login's refusal.
    if (manager->passwordLogin(user, password, App::resource(), false)) {
        _signingIn = true;
        loginStarted();
    } else {
        onLoginFailed(XmppAuthFailConnection, QString());
    }
}

void IntroPwdCheck::onLoginFailed(XmppAuthFailCode failCode, const QString &description) {
    if (!isMine()) return;
    passwordLoginFailed(QStringLiteral("Password step"), _signingIn, failCode, description, _pwd,
                        _next, _store);
}

void IntroPwdCheck::loginRefused(const QString &text) {
    onLoginFailed(XmppAuthFailConnection, text);
}

void IntroPwdCheck::onLoginSucceed() {
    if (!isMine()) return;
    _signingIn = false;
    _pwd->setEnabled(true);
    _next->setEnabled(true);
    _store->setEnabled(true);
    if (!validString(Xmpp::selfName()) || _pwd->text().isEmpty()) return;
    if (finishLogin()) LOG_I(QStringLiteral("Password step: signed in"));
}

void IntroPwdCheck::followUp(const QString &username, const QString &password) {
    IntroWidget *container = intro();
    if (!container || !validString(username)) return;
    container->setPhone(username.mid(1));
    setPassword(password);
    onSubmitPwd(true);
    // The login has the password now: the container keeps it no longer.
    container->clearStoredPasswords();
    update();
}

void IntroPwdCheck::onRegisterSucceed() {
    if (IntroWidget *container = intro())
        followUp(container->registerUsername(), container->registerPassword());
}

void IntroPwdCheck::onResetPwdSucceed() {
    if (IntroWidget *container = intro())
        followUp(container->resetPwdUsername(), container->resetPwdPassword());
}

void IntroPwdCheck::onResetPwd() {
    if (IntroWidget *container = intro()) container->onIntroResetPwd();
}

QRect IntroPwdCheck::errorRect() const {
    return QRect(_header.x(), _reset->y() + _reset->height() + int(st::introErrTop),
                 QSize(st::introTextSize).width(), int(st::introErrHeight));
}

FlatInput *IntroPwdCheck::errorInput() const { return _pwd; }

void IntroPwdCheck::paintEvent(QPaintEvent *e) {
    paintHeaderAndError(e, _header, intro() ? intro()->getPhone() : QString());
}

void IntroPwdCheck::resizeEvent(QResizeEvent *e) {
    if (e->oldSize().width() == width()) return;
    const int W = width(), skip = int(st::introSkip), finish = int(st::introFinishSkip);
    _next->move((W - _next->width()) / 2, int(st::introBtnTop) + finish);
    _pwd->move((W - _pwd->width()) / 2, _next->y() - 2 * skip - finish - _pwd->height());
    _store->move((W - _next->width()) / 2, _pwd->y() + _pwd->height() + finish);
    const QSize text = st::introTextSize;
    _header = QRect((W - text.width()) / 2, _pwd->y() - 2 * skip - text.height(), text.width(),
                    text.height());
    _desc->move((W - _desc->width()) / 2, _header.y() + _header.height() - st::introFont->height);
    _reset->move((W - _reset->width()) / 2, _next->y() + _next->height() + int(st::introErrTop));
}
