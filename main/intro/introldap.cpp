#include "main/intro/introldap.h"

#include "app/AppClientIdentity.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "main/intro/countryinput.h"
#include "main/intro/introwidget.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "session/registry/AccountManager.h"
#include "ui/inputs/flatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace {

const QString kPasswordMechanism = QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF");
// A saved password's validity after this login: 100 years, in milliseconds.
constexpr qint64 kPasswordDuration = 3153600000000LL;

} // namespace

IntroLdap::IntroLdap(IntroWidget *parent) : IntroErrorStage(parent) {
    _next = new FlatButton(this, lang(lng_intro_login), st::btnIntroNext);
    _server = new EnterpriseInput(this, st::introCountry);
    _code = new LinkButton(this, lang(lng_verification_code_login), st::btnDefLink);
    _phone = new LinkButton(this, lang(lng_verification_phone_login), st::btnDefLink);
    _id = new FlatInput(this, st::inpIntroPassword, lang(lng_intro_orvoid));
    _password = new FlatInput(this, st::inpIntroPassword, lang(lng_intro_password));
    _split =
        new FlatLabel(this, QStringLiteral("/"), st::introSplitLabel, st::introLabelSplitTextStyle);
    QPalette palette = _split->palette();
    palette.setColor(QPalette::WindowText, st::btnYesColor->color);
    _split->setPalette(palette);

    hide();
    if (IntroWidget *container = intro()) setGeometry(container->innerRect());

    connect(_next, &FlatButton::clicked, this, &IntroLdap::login);
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(manager, QOverload<XmppAuthFailCode, QString>::of(&M::loginFailed), this,
                &IntroLdap::onLoginFailed);
        connect(manager, &M::loginSucceed, this, &IntroLdap::onLoginSucceed);
        connect(manager, &M::desktopLoginRequest, this, &IntroLdap::onDesktopLoginRequest);
    }
    followLogins();
    connect(_code, &LinkButton::clicked, this, &IntroLdap::onVerificationCodeLogin);
    connect(_phone, &LinkButton::clicked, this, &IntroLdap::onVerificationPhoneLogin);
    connect(this, &IntroLdap::getUsernameResult, this, &IntroLdap::loginWithPassword);
    connect(_id, &FlatInput::changed, this, &IntroLdap::onInputChange);
    connect(_password, &FlatInput::changed, this, &IntroLdap::onInputChange);

    _password->setEchoMode(QLineEdit::Password);
    _password->setAttribute(Qt::WA_InputMethodEnabled, false);
    _server->hide();
    update();
}

IntroLdap::~IntroLdap() {
    // A reply still under way finds no step: its callback is dropped.
    if (_lookup) OrvoNetWork::cancel(_lookup);
}

bool IntroLdap::isCurrent() const {
    IntroWidget *container = intro();
    return container && container->currentStage() == this;
}

void IntroLdap::activate() {
    show();
    _id->setFocus();
    LOG_I(QStringLiteral("Directory step: shown"));
}

void IntroLdap::prepareShow() {
    _password->setText(QString());
    _id->setText(QString());
}

void IntroLdap::deactivate() {
    hide();
    _id->clearFocus();
    _password->clearFocus();
}

void IntroLdap::onNext() {
    if (!_next->isEnabled()) return;
    if (_id->hasFocus() && _password->isEnabled()) {
        _password->setFocus();
    } else if (_password->hasFocus()) {
        login();
    }
}

void IntroLdap::onBack() {
    if (IntroWidget *container = intro()) container->onIntroBack();
}

void IntroLdap::login() {
    if (!_next->isEnabled()) return;
    showError(QString());
    if (_id->text().isEmpty()) {
        showError(lang(lng_intro_login_empty_orvoid));
        _id->setFocus();
        return;
    }
    if (_password->text().isEmpty()) {
        showError(lang(lng_empty_password));
        _password->setFocus();
        return;
    }
    _key = _id->text().trimmed();
    _passwordSent = _password->text().trimmed();
    getUsernameByOrvoID(true);
}

void IntroLdap::loginWithCode() {
    showError(QString());
    _key = _id->text().trimmed();
    _passwordSent = _password->text().trimmed();
    getUsernameByOrvoID(false);
}

QString IntroLdap::lookupBody(const QString &key, const QString &password) {
    const auto item = [](const char *name, const QString &value) -> QString {
        return QLatin1String(name) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    return item("type", QStringLiteral("orvoid")) + QLatin1Char('&') + item("key", key) +
           QLatin1Char('&') + item("passwd", password);
}

void IntroLdap::getUsernameByOrvoID(bool login) {
    const Xmpp::Server &server = Xmpp::server();
    const QString url =
        Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort, Orvo_app_server::Ldap);
    // A newer lookup replaces the pending one: only its reply counts.
    if (_lookup) OrvoNetWork::cancel(std::exchange(_lookup, 0));
    QPointer<IntroLdap> guard(this);
    QObject *reply = OrvoNetWork::httpsPost(
        url, lookupBody(_key, _passwordSent),
        [guard, login](QNetworkReply *reply) {
            if (guard) guard->lookupDone(reply, login);
        },
        OrvoNetWork::RequestOptionVerifyPeer);
    _lookup = reply ? OrvoNetWork::replyKey(reply) : 0;
    if (!reply) showError(lang(lng_orvo_error_server_tiemout));
}

void IntroLdap::lookupDone(QNetworkReply *reply, bool login) {
    if (OrvoNetWork::replyKey(reply) != _lookup) {
        LOG_I(QStringLiteral("Directory login: a reply that is not the pending lookup's"));
        return;
    }
    _lookup = 0;
    if (reply->error() != QNetworkReply::NoError) {
        showError(lang(lng_orvo_error_server_tiemout));
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    if (!object.contains(QStringLiteral("return_code"))) {
        showError(lang(lng_orvo_error_server_error));
        return;
    }
    if (object.value(QStringLiteral("return_code")).toInt() != 0) {
        showError(object.value(QStringLiteral("description")).toString());
        return;
    }
    _username = object.value(QStringLiteral("user_name")).toString();
    if (_username.isEmpty()) {
        showError(lang(lng_orvo_error_server_error));
        return;
    }
    if (login) {
        emit getUsernameResult();
    } else {
        emit getUsernameResultWithoutLogin();
    }
}

QString IntroLdap::loginUsername() const {
    QString name = _username;
    name.remove(QLatin1Char(' '));
    return name;
}

void IntroLdap::loginWithPassword() {
    const QString name = loginUsername();
    if (name.isEmpty()) return;
    rememberAccount(name, kPasswordMechanism);
    LOG_I(QStringLiteral("Directory login: signing in as %1").arg(name));
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        _signingIn = manager->passwordLogin(name, _passwordSent, App::resource(), false);
        if (_signingIn) loginStarted();
    }
}

void IntroLdap::loginRefused(const QString &text) { onLoginFailed(XmppAuthFailConnection, text); }

void IntroLdap::onLoginFailed(XmppAuthFailCode failCode, const QString &description) {
    if (!isCurrent()) return;
    if (std::exchange(_signingIn, false)) loginStopped(QStringLiteral("Directory login"), failCode);
    const QString text = loginFailureText(failCode, description, lang(lng_bad_password));
    if (!text.isEmpty()) showError(text);
    _password->setEnabled(true);
    _id->setEnabled(true);
    _next->setEnabled(true);
    _password->selectAll();
    _password->setFocus();
}

void IntroLdap::onLoginSucceed() {
    if (!isCurrent()) return;
    _signingIn = false;
    _password->setEnabled(true);
    _next->setEnabled(true);
    _id->setEnabled(true);
    const QString name = loginUsername();
    if (name.isEmpty() || _password->text().isEmpty()) return;
    TWindow *window = App::wnd();
    // The window opens the databases under the signed-in name, and refuses an empty key.
    if (!window || !window->openAccountDatabases()) {
        showError(lang(lng_orvo_error_server_error));
        return;
    }
    XmppStorage::AccountManager::shareInstance()->updateUserPasswordDuration(name,
                                                                             kPasswordDuration);
    _passwordSent.clear();
    if (IntroWidget *container = intro()) container->finish();
}

void IntroLdap::onDesktopLoginRequest(int returnCode, const QString &session) {
    if (!isCurrent() || !_desktopPending) return;
    _desktopPending = false;
    if (returnCode != 0) {
        if (!session.isEmpty()) {
            showError(session);
            return;
        }
        switch (returnCode) {
        case 131473: showError(lang(lng_user_unknown)); break;
        case 131474: showError(lang(lng_user_locked)); break;
        case 131475: showError(lang(lng_max_login_sessions)); break;
        case 131476: showError(lang(lng_orvo_error_server_discovery)); break;
        case 400001: showError(lang(lng_invalid_server)); break;
        default: showError(lang(lng_server_error)); break;
        }
        return;
    }
    if (session.isEmpty()) return;
    if (IntroWidget *container = intro()) container->onIntroBack();
}

void IntroLdap::onVerificationCodeLogin() {
    if (!_code->isEnabled()) return;
    IntroWidget *container = intro();
    if (!container) return;
    emit container->loginTypeChanged(IntroWidget::VerificationCodeLogin);
    container->onIntroCodeOrOrvoidLogin();
}

void IntroLdap::onVerificationPhoneLogin() {
    if (!_phone->isEnabled()) return;
    if (IntroWidget *container = intro()) container->onIntroBack();
}

QRect IntroLdap::errorRect() const {
    return QRect((width() - int(st::introErrWidth)) / 2, _code->y() + _code->height(),
                 int(st::introErrWidth), int(st::introErrHeight));
}

FlatInput *IntroLdap::errorInput() const { return _password; }

void IntroLdap::paintEvent(QPaintEvent *e) {
    paintHeaderAndError(e, _header, lang(lng_verification_ldap_login));
}

void IntroLdap::resizeEvent(QResizeEvent *e) {
    if (e->oldSize().width() != width()) {
        const int skip = int(st::introSkip);
        _next->move((width() - _next->width()) / 2, int(st::introBtnTop - st::introFinishSkip));
        const int linksTop = _next->y() + _next->height() + skip;
        _phone->move(_next->x(), linksTop);
        _split->move(_phone->x() + _phone->width() + skip / 2,
                     _phone->y() + (_phone->height() - _split->height()) / 2);
        _code->move(_split->x() + _split->width() + skip / 2, linksTop);
        _password->move((width() - _password->width()) / 2,
                        _next->y() - skip - _password->height());
        _id->move((width() - _id->width()) / 2, _password->y() - skip - _id->height());
        _server->move((width() - _server->width()) / 2, _id->y() - skip - _server->height());
    }
    const QSize text = st::introTextSize;
    _header = QRect((width() - text.width()) / 2, 0, text.width(), text.height());
}
