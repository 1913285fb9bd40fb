#include "main/intro/introcode.h"

#include "app/AppClientIdentity.h"
#include "app/WindowBoxes.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/version.h"
#include "lang/lang.h"
#include "main/intro/codeinput.h"
#include "main/intro/countryinput.h"
#include "main/intro/introwidget.h"
#include "session/login/LoginSettings.h"
#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "ui/inputs/phonepartinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>

namespace {

const QString kSessionMechanism = QStringLiteral("ZIRA-DESKTOP");
constexpr int kResendSeconds = 60;

} // namespace

IntroCode::IntroCode(IntroWidget *parent) : IntroErrorStage(parent) {
    _next = new FlatButton(this, lang(lng_intro_login), st::btnIntroNext);
    _desc = new FlatLabel(this, QString(), st::introLabel, st::introLabelTextStyle);
    _desc->setRichText(descriptionText(LoginSettings::mobileAppUrl()));
    _split =
        new FlatLabel(this, QStringLiteral("/"), st::introSplitLabel, st::introLabelSplitTextStyle);
    QPalette palette = _split->palette();
    palette.setColor(QPalette::WindowText, st::btnYesColor->color);
    _split->setPalette(palette);
    _code = new CodeInput(this, st::inpIntroCode, lang(lng_login_verifycode_ph));
    _server = new EnterpriseInput(this, st::introCountry);
    _country = new CountryInput(this, st::introCountry);
    _phone = new PhonePartInput(this, st::inpIntroPhone);
    _phone->setPlaceholder(lang(lng_phone_ph));
    _getCode = new FlatButton(this, QString(), st::btnEditSave);
    _countdown = new IntroResendCountdown(_getCode);
    _ldap = new LinkButton(this, lang(lng_verification_ldap_login), st::btnDefLink);
    _phoneLink = new LinkButton(this, lang(lng_verification_phone_login), st::btnDefLink);

    hide();
    if (IntroWidget *container = intro()) setGeometry(container->innerRect());

    const int skip = int(st::introSkip);
    _getCode->resize(convertScale(120), _code->height());
    _code->resize(_next->width() - skip - _getCode->width(), _code->height());
    _phone->resize(convertScale(300), _phone->height());

    connect(_country, &CountryInput::codeChanged, _phone, &PhonePartInput::onChooseCode);
    if (IntroWidget *container = intro()) {
        if (validString(container->getPhone())) {
            _phone->clear();
            _phone->addedToNumber(container->getPhone());
        }
    }
    _country->onChooseCountry(QStringLiteral("CN"));

    if (IntroWidget *container = intro()) {
        connect(_next, &FlatButton::stateChanged, container, &IntroWidget::onDoneStateChanged);
    }
    connect(_next, &FlatButton::clicked, this, [this] { onSubmitCode(false); });
    connect(_code, &FlatInput::changed, this, &IntroCode::onInputChange);
    connect(_phone, &FlatInput::changed, this, &IntroCode::onInputChange);
    connect(_getCode, &FlatButton::clicked, this, &IntroCode::onGetCode);
    connect(_ldap, &LinkButton::clicked, this, &IntroCode::onVerificationOrvoidLogin);
    connect(_phoneLink, &LinkButton::clicked, this, &IntroCode::onVerificationPhoneLogin);
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(manager, QOverload<XmppAuthFailCode, QString>::of(&M::loginFailed), this,
                &IntroCode::onLoginFailed);
        connect(manager, &M::loginSucceed, this, &IntroCode::onLoginSucceed);
        connect(manager, &M::desktopLoginRequest, this, &IntroCode::onDesktopLoginRequest);
    }
    followLogins();
    updateDescText();
}

bool IntroCode::isCurrent() const {
    IntroWidget *container = intro();
    return container && container->currentStage() == this;
}

QString IntroCode::loginUsername() const {
    QString account = _phone->text().trimmed();
    account.remove(QLatin1Char(' '));
    return QStringLiteral("u") + account;
}

QString IntroCode::descriptionText(const QString &url) {
    // The words of the text's link point at the deployment's page, or nowhere.
    static const QRegularExpression link(QStringLiteral(R"(\[a href="[^"]*"\](.*?)\[/a\])"));
    QString text = lang(lng_login_verifycode_sent_code);
    const QRegularExpressionMatch m = link.match(text);
    if (!m.hasMatch()) return text;
    const QString words = m.captured(1);
    text.replace(m.capturedStart(), m.capturedLength(),
                 url.isEmpty() ? words : QStringLiteral("[a href=\"%1\"]%2[/a]").arg(url, words));
    return text;
}

QMap<QString, QString> IntroCode::requestQuery(const QString &user) {
    QString version = QString::fromLatin1(appVersionStr());
    if (cDevVersion()) version += QStringLiteral("dev");
    return {{QStringLiteral("username"), user},
            {QStringLiteral("deviceName"), cUpdateDeviceType()},
            {QStringLiteral("platform"), cUpdatePlatform()},
            {QStringLiteral("appVersion"), version},
            {QStringLiteral("resource"), App::resource()}};
}

void IntroCode::activate() {
    LOG_I(QStringLiteral("Code step: shown"));
    if (IntroWidget *container = intro()) _countdown->setSeconds(container->getCallTimeout());
    clearError();
    _sentCode.clear();
    _server->showServerName();
    show();
    _code->setEnabled(true);
    _code->setFocus();
}

void IntroCode::prepareShow() { _code->setText(QString()); }

void IntroCode::deactivate() {
    hide();
    _code->clearFocus();
}

void IntroCode::onNext() {
    if (!_next->isEnabled()) return;
    if (_phone->hasFocus()) {
        if (_getCode->isEnabled()) {
            onGetCode();
        } else if (_code->isEnabled()) {
            _code->setFocus();
        }
        return;
    }
    if (_code->hasFocus()) onSubmitCode(false);
}

void IntroCode::onBack() {
    if (IntroWidget *container = intro()) container->onIntroBack();
}

void IntroCode::onGetCode() {
    if (_phone->text().trimmed().isEmpty()) {
        showError(lang(lng_intro_sign_up_title));
        _phone->setFocus();
        return;
    }
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    _countdown->sending();
    _requestPending = true;
    LOG_I(QStringLiteral("Code step: asking a code for %1").arg(loginUsername()));
    manager->sendLoginRequest(requestQuery(loginUsername()));
}

void IntroCode::requestFailed(const QString &text) {
    showError(text);
    _countdown->reset();
}

void IntroCode::onDesktopLoginRequest(int returnCode, const QString &session) {
    // Only the answer to a request of this step counts.
    if (!_requestPending) {
        LOG_I(QStringLiteral("Code step: a code answer that no request of this step asked for"));
        return;
    }
    _requestPending = false;
    if (returnCode == 0) {
        if (session.isEmpty()) {
            // Nothing to sign in with: the request failed.
            requestFailed(lang(lng_server_error));
            return;
        }
        if (IntroWidget *container = intro()) container->setSessionID(session);
        _code->setFocus();
        _countdown->start(kResendSeconds);
        return;
    }
    if (validString(session)) {
        requestFailed(session);
        return;
    }
    switch (returnCode) {
    case 131473: requestFailed(lang(lng_user_unknown)); break;
    case 131474: requestFailed(lang(lng_user_locked)); break;
    case 131475: requestFailed(lang(lng_max_login_sessions)); break;
    case 131476: requestFailed(lang(lng_orvo_error_server_discovery)); break;
    case 400001: requestFailed(lang(lng_invalid_server)); break;
    default: requestFailed(lang(lng_server_error)); break;
    }
}

void IntroCode::refreshResend() { _countdown->tick(); }

void IntroCode::onSubmitCode(bool force) {
    QString account = _phone->text().trimmed();
    account.remove(QLatin1Char(' '));
    if (account.isEmpty()) {
        showError(lang(lng_intro_sign_up_title));
        _phone->setFocus();
        return;
    }
    if (_code->text().isEmpty()) {
        showError(lang(lng_empty_verifycode));
        return;
    }
    // The same code is never sent twice in a row, and nothing while a login runs.
    if (!force && (_code->text() == _sentCode || !_code->isEnabled())) return;
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager) return;
    _code->setEnabled(false);
    setFocus();
    showError(QString());
    _sentCode = _code->text();

    const QString user = loginUsername();
    const QString session = intro() ? intro()->sessionID() : QString();
    rememberAccount(user, kSessionMechanism);
    LOG_I(QStringLiteral("Code step: signing in as %1").arg(user));
    // Running only once started: the teardown of an earlier connection inside the call is
    // not this login's refusal.
    if (manager->login(user, _sentCode, App::resource(), session, false)) {
        _signingIn = true;
        loginStarted();
    } else {
        onLoginFailed(XmppAuthFailConnection, QString());
    }
}

void IntroCode::onLoginFailed(XmppAuthFailCode failCode, const QString &description) {
    if (!isCurrent()) return;
    if (std::exchange(_signingIn, false)) loginStopped(QStringLiteral("Code step"), failCode);
    if (failCode == XmppAuthFailMustUpgrade) windowBoxes()->showForceUpgrade();
    const QString text = loginFailureText(failCode, description, lang(lng_bad_passcode));
    if (!text.isEmpty()) showError(text);
    _code->setEnabled(true);
    _code->selectAll();
    _code->setFocus();
    _sentCode.clear();
}

void IntroCode::onLoginSucceed() {
    if (!isCurrent()) return;
    _signingIn = false;
    _code->setEnabled(true);
    if (!validString(Xmpp::selfName()) || !validString(_sentCode)) return;
    if (finishLogin()) LOG_I(QStringLiteral("Code step: signed in"));
}

void IntroCode::loginRefused(const QString &text) { onLoginFailed(XmppAuthFailConnection, text); }

void IntroCode::onVerificationOrvoidLogin() {
    if (!_ldap->isEnabled()) return;
    IntroWidget *container = intro();
    if (!container) return;
    emit container->loginTypeChanged(IntroWidget::verificationLdapLogin);
    container->onIntroCodeOrOrvoidLogin();
}

void IntroCode::onVerificationPhoneLogin() {
    if (!_phoneLink->isEnabled()) return;
    if (IntroWidget *container = intro()) container->onIntroBack();
}

QRect IntroCode::errorRect() const {
    return QRect(_header.x(), _ldap->y() + _ldap->height() + int(st::introErrTop), _header.width(),
                 int(st::introErrHeight));
}

FlatInput *IntroCode::errorInput() const { return _phone; }

void IntroCode::flashError() {
    // Both fields; the account keeps the focus.
    _code->notaBene();
    _phone->notaBene();
}

void IntroCode::paintEvent(QPaintEvent *e) {
    paintHeaderAndError(e, _header, lang(lng_verification_code_login));
}

void IntroCode::resizeEvent(QResizeEvent *e) {
    if (e->oldSize().width() == width()) return;
    const int W = width(), skip = int(st::introSkip), half = skip / 2;
    _desc->move((W - _desc->width()) / 2, st::introHeaderFont->height);
    _next->move((W - _next->width()) / 2, int(st::introBtnTop) + skip);
    const int linksTop = _next->y() + _next->height() + skip;
    _phoneLink->move(_next->x(), linksTop);
    _split->move(_phoneLink->x() + _phoneLink->width() + half,
                 linksTop + (_phoneLink->height() - _split->height()) / 2);
    _ldap->move(_split->x() + _split->width() + half, linksTop);
    _code->move(_next->x(), _next->y() - half - _code->height());
    _getCode->move(_next->x() + _next->width() - _getCode->width(), _code->y());
    _phone->move((W - _phone->width()) / 2, _code->y() - half - _phone->height());
    _country->move((W - _country->width()) / 2, _phone->y() - half - _country->height());
    _server->move((W - _server->width()) / 2, _country->y() - half - _server->height());
    const QSize text = st::introTextSize;
    _header = QRect((W - text.width()) / 2, 0, text.width(), text.height());
}
