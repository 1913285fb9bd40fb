#include "main/intro/intropwdreset.h"

#include "app/apputils.h"
#include "core/logs.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/intro/codeinput.h"
#include "main/intro/introwidget.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"
#include "ui/inputs/passwordflatinput.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace {

bool smsOn() { return Xmpp::server().functionInfo.smsMessage; }

} // namespace

IntroPwdReset::IntroPwdReset(IntroWidget *parent) : IntroErrorStage(parent) {
    _pwd = new PasswordFlatInput(this, st::inpIntroName, lang(lng_change_password_placeholder_new));
    _confirm = new PasswordFlatInput(this, st::inpIntroName,
                                     lang(lng_change_password_placeholder_new_confirm));
    _next = new FlatButton(this, lang(lng_start_msgs_reset_pwd), st::btnIntroNext);
    _code = new CodeInput(this, st::inpIntroCode, lang(lng_intro_sign_up_phone_code));
    _resend = new FlatButton(this, QString(), st::btnEditSave);
    _countdown = new IntroResendCountdown(_resend);

    hide();
    if (parent) setGeometry(parent->innerRect());
    _resend->setEnabled(true);
    _resend->resize(convertScale(120), _code->height());
    _code->resize(_next->width() - _resend->width() - convertScale(10), _code->height());
    _pwd->resize(_next->width(), _pwd->height());
    _confirm->resize(_next->width(), _confirm->height());

    connect(_code, &FlatInput::changed, this, &IntroPwdReset::onInputChange);
    connect(_resend, &FlatButton::clicked, this, &IntroPwdReset::onResendPhoneCode);
    connect(_pwd, &FlatInput::changed, this, &IntroPwdReset::onInputChange);
    connect(_confirm, &FlatInput::changed, this, &IntroPwdReset::onInputChange);
    connect(_next, &FlatButton::clicked, this, &IntroPwdReset::onSubmitPhoneCode);
    setMouseTracking(true);
}

IntroPwdReset::~IntroPwdReset() {
    // Replies still under way find no step: their callbacks are dropped.
    for (const quint64 key : {_resetKey, _smsKey, _verifyKey}) {
        if (key) OrvoNetWork::cancel(key);
    }
}

QString IntroPwdReset::loginUsername() const {
    QString phone = intro() ? intro()->getPhone().trimmed() : QString();
    phone.remove(QLatin1Char(' '));
    return QStringLiteral("u") + phone;
}

QString IntroPwdReset::errCodeToString(int code, const QString &description) {
    if (code == 0) return QString();
    return description.isEmpty() ? lang(lng_intro_sign_up_unkonw_error) : description;
}

QString IntroPwdReset::passwordProblem(const QString &typed, const QString &confirm) {
    const QString password = typed.trimmed();
    if (typed.startsWith(QLatin1Char(' ')) || typed.endsWith(QLatin1Char(' ')))
        return lang(lng_intro_sign_up_error_invalidpassword);
    if (!App::checkPasswordValid(password))
        return lang(lng_intro_sign_up_error_invalidpassword_format);
    if (!App::checkPasswordFormate(password))
        return lang(lng_intro_sign_up_error_invalidpassword_format_case_sensitive);
    if (password.size() < 8 || password.size() > 30) return lang(lng_change_password_invalid_new);
    if (password != confirm.trimmed()) return lang(lng_change_password_invalid_new_confirm);
    return QString();
}

QString IntroPwdReset::formBody(const QList<QPair<QString, QString>> &items) {
    QString body;
    for (const auto &item : items) {
        if (!body.isEmpty()) body += QLatin1Char('&');
        body += item.first + QLatin1Char('=') +
                QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    return body;
}

void IntroPwdReset::activate() {
    show();
    _code->setFocus();
    const QString name = loginUsername();
    IntroWidget *container = intro();
    // A reset request for this account still under way is not sent again.
    const bool pending = _resetKey && _resetName == name;
    if (container && !pending &&
        (container->resetPwdId().isEmpty() || container->resetPwdUsername() != name))
        sendResetPwdRequest(name);
    relayout();
}

void IntroPwdReset::deactivate() {
    hide();
    showError(QString());
}

void IntroPwdReset::onNext() {
    if (!_next->isEnabled()) return;
    if (smsOn() && _code->hasFocus() && _code->isEnabled()) {
        _pwd->setFocus();
    } else if (_pwd->hasFocus() && _pwd->isEnabled()) {
        _confirm->setFocus();
    } else if (_confirm->hasFocus() && _confirm->isEnabled()) {
        onSubmitPhoneCode();
    }
}

void IntroPwdReset::clean() {
    _countdown->setSeconds(0);
    _countdown->stop();
}

void IntroPwdReset::disableAll() {
    _code->setEnabled(false);
    _next->setEnabled(false);
    _pwd->setEnabled(false);
    _confirm->setEnabled(false);
}

void IntroPwdReset::enableAll() {
    _code->setEnabled(true);
    _next->setEnabled(true);
    _pwd->setEnabled(true);
    _confirm->setEnabled(true);
}

void IntroPwdReset::send(quint64 *serial, quint64 *key, const QString &path, const QString *form,
                         void (IntroPwdReset::*handler)(QNetworkReply *, quint64)) {
    const quint64 mine = *serial = ++_serials;
    const Xmpp::Server &server = Xmpp::server();
    const QString url = Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort, path);
    QPointer<IntroPwdReset> guard(this);
    auto callback = [guard, mine, handler](QNetworkReply *reply) {
        if (guard) (guard.data()->*handler)(reply, mine);
    };
    QObject *reply =
        form ? OrvoNetWork::httpsPost(url, *form, callback, OrvoNetWork::RequestOptionVerifyPeer)
             : OrvoNetWork::httpsGet(url, QMap<QString, QString>(), callback,
                                     OrvoNetWork::RequestOptionVerifyPeer);
    *key = reply ? OrvoNetWork::replyKey(reply) : 0;
    // Nothing was sent (no application server known): as a failed request.
    if (!reply) (this->*handler)(nullptr, mine);
}

namespace {

// The reply's JSON object; `ok` false with the text to show when it failed or is malformed.
QJsonObject readReply(QNetworkReply *reply, bool *ok, QString *error) {
    *ok = false;
    if (!reply) {
        *error = IntroPwdReset::errCodeToString(-1, QString());
        return QJsonObject();
    }
    if (reply->error() != QNetworkReply::NoError) {
        *error = IntroPwdReset::errCodeToString(int(reply->error()), QString());
        return QJsonObject();
    }
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    if (!object.contains(QStringLiteral("return_code"))) {
        *error = IntroPwdReset::errCodeToString(-1, QString());
        return object;
    }
    const int code = object.value(QStringLiteral("return_code")).toInt();
    *error = IntroPwdReset::errCodeToString(code,
                                            object.value(QStringLiteral("description")).toString());
    *ok = code == 0;
    return object;
}

bool stale(quint64 stored, quint64 serial, const char *kind) {
    if (stored == serial) return false;
    LOG_I(QStringLiteral("OrvoNetWork::httpsGet %1 %2 != resID %3")
              .arg(QLatin1String(kind))
              .arg(stored)
              .arg(serial));
    return true;
}

} // namespace

void IntroPwdReset::sendResetPwdRequest(const QString &name) {
    disableAll();
    showError(QString());
    if (IntroWidget *container = intro()) {
        container->setResetPwdId(QString());
        container->setResetPwdUsername(QString());
        container->setResetPwdPassword(QString());
    }
    LOG_I(QStringLiteral("sendResetPwdRequest"));
    _resetName = name;
    send(&_resetReqID, &_resetKey, Orvo_app_server::ResetPasswordRequest, nullptr,
         &IntroPwdReset::resetReply);
}

void IntroPwdReset::resetReply(QNetworkReply *reply, quint64 serial) {
    if (stale(_resetReqID, serial, "_resetReqID")) return;
    _resetKey = 0;
    bool ok = false;
    QString error;
    const QJsonObject object = readReply(reply, &ok, &error);
    if (!ok) {
        // The controls stay disabled; "Send" asks for a reset again.
        showError(error);
        return;
    }
    const QString reqid = object.value(QStringLiteral("reqid")).toString();
    if (reqid.isEmpty()) {
        showError(errCodeToString(-1, QString()));
        return;
    }
    enableAll();
    showError(QString());
    if (IntroWidget *container = intro()) {
        container->setResetPwdId(reqid);
        container->setResetPwdUsername(_resetName);
    }
    onResendPhoneCode();
}

void IntroPwdReset::onResendPhoneCode() {
    IntroWidget *container = intro();
    if (!container) return;
    if (container->resetPwdId().isEmpty() || container->resetPwdUsername().isEmpty()) {
        sendResetPwdRequest(loginUsername());
        return;
    }
    _countdown->sending();
    showError(QString());
    disableAll();
    const QString form = formBody({{QStringLiteral("reqid"), container->resetPwdId()},
                                   {QStringLiteral("username"), container->resetPwdUsername()}});
    LOG_I(QStringLiteral("send sms code to reset pwd"));
    send(&_smsReqID, &_smsKey, Orvo_app_server::ResetPasswordRequest, &form,
         &IntroPwdReset::smsReply);
}

void IntroPwdReset::smsReply(QNetworkReply *reply, quint64 serial) {
    if (stale(_smsReqID, serial, "_smsReqID")) return;
    _smsKey = 0;
    enableAll();
    bool ok = false;
    QString error;
    readReply(reply, &ok, &error);
    if (!ok) {
        showError(error);
        if (!reply || reply->error() != QNetworkReply::NoError)
            LOG_E(QStringLiteral("send sms code failed, request error:%1").arg(error));
        _countdown->start(0);
        return;
    }
    showError(QString());
    _code->setFocus();
    _countdown->start(kResendSeconds);
}

void IntroPwdReset::refreshResend() {
    _countdown->tick();
    _code->update();
}

void IntroPwdReset::onSubmitPhoneCode() {
    const QString code = _code->text().trimmed();
    if (smsOn() && code.isEmpty()) {
        showError(lang(lng_empty_verifycode));
        _code->setFocus();
        return;
    }
    const QString problem = passwordProblem(_pwd->getLastText(), _confirm->getLastText());
    if (!problem.isEmpty()) {
        showError(problem);
        _pwd->setFocus();
        return;
    }
    disableAll();
    showError(QString());
    _next->setText(QString(lang(lng_start_msgs_reset_pwd)) + QStringLiteral("..."));
    _submitted = _pwd->getLastText().trimmed();
    const QString reqid = intro() ? intro()->resetPwdId() : QString();
    const QString form = formBody({{QStringLiteral("reqid"), reqid},
                                   {QStringLiteral("smscode"), code},
                                   {QStringLiteral("password"), _submitted}});
    LOG_I(QStringLiteral("reset password submit"));
    send(&_smsVerifyID, &_verifyKey, Orvo_app_server::ResetPasswordSubmit, &form,
         &IntroPwdReset::submitReply);
}

void IntroPwdReset::submitReply(QNetworkReply *reply, quint64 serial) {
    if (stale(_smsVerifyID, serial, "_smsVerifyID")) return;
    _verifyKey = 0;
    enableAll();
    _next->setText(lang(lng_start_msgs_reset_pwd));
    const QString password = std::exchange(_submitted, QString());
    bool ok = false;
    QString error;
    const QJsonObject object = readReply(reply, &ok, &error);
    if (!ok) {
        showError(error);
        if (!reply || reply->error() != QNetworkReply::NoError) {
            LOG_E(QStringLiteral("submit code failed, request error:%1, %2")
                      .arg(error)
                      .arg(reply ? int(reply->error()) : -1));
            return;
        }
        const int code = object.value(QStringLiteral("return_code")).toInt();
        // A wrong SMS code: back to the code.
        if (object.contains(QStringLiteral("return_code")) && code == 65541) {
            _code->setFocus();
        } else {
            _pwd->setFocus();
        }
        return;
    }
    showError(QString());
    IntroWidget *container = intro();
    if (!container) return;
    container->onIntroPwd();
    container->setResetPwdPassword(password);
    emit container->resetPwdSucceed();
}

void IntroPwdReset::relayout() {
    const int x = (width() - _next->width()) / 2, skip = int(st::introSkip);
    int y = int(st::introTextTop) + QSize(st::introTextSize).height() - skip;
    const bool sms = smsOn();
    _code->setVisible(sms);
    _resend->setVisible(sms);
    if (sms) {
        _code->move(x, y);
        _resend->move(x + _next->width() - _resend->width(), y);
        y += _code->height() + skip;
    }
    _pwd->moveToLeft(x, y, width());
    _confirm->moveToLeft(x, _pwd->y() + _pwd->height() + skip, width());
    _next->move(x, _confirm->y() + _confirm->height() + skip);
    const QSize text = st::introTextSize;
    _header =
        QRect((width() - text.width()) / 2, int(st::introTextTop), text.width(), text.height());
}

QRect IntroPwdReset::errorRect() const {
    return QRect((width() - int(st::introErrWidth)) / 2, _next->y() + _next->height(),
                 int(st::introErrWidth), int(st::introErrHeight));
}

void IntroPwdReset::paintEvent(QPaintEvent *e) {
    paintHeaderAndError(e, _header, intro() ? intro()->getPhone() : QString());
}

void IntroPwdReset::resizeEvent(QResizeEvent *) { relayout(); }
