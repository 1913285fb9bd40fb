/*
 * Sends the sign-up requests and turns their replies into a Result for the calling step. The
 * public methods all go through send(), which numbers the request and starts a GET or a POST. The
 * network callback leads to finished(), which compares the number with the newest of its kind, has
 * classify() read the reply and calls the step's handler. A request that could not be sent takes
 * the same path at once, with a null reply.
 */
#include "main/intro/introsignuprequests.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "core/version.h"
#include "crypto/legacycrypt.h"
#include "main/intro/intropwdreset.h"
#include "session/login/OrvoAppServer.h"
#include "session/login/OrvoNetWork.h"
#include "session/login/Server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>

namespace IntroSignupRequests {
namespace {

// Log texts of one request kind. pendingName appears when an outdated reply is dropped, and the %1
// in `failed` takes the network error number.
struct KindTexts {
    const char *pendingName;
    const char *sent;
    const char *failed;
    const char *noTarget;
};

// Indexed by Requester::Kind, so the rows must keep the order Code, Submit, Register. A new kind
// needs a row here and a further place in _pending.
const KindTexts kTexts[] = {
    {"_smsReqID", "sign up send sms code", "send sms code failed, request error:%1",
     "send sms code failed, no target"},
    {"_smsVerifyID", "sign up submit", "submit code failed, request error:%1",
     "submit failed, no target"},
    {"_registerReqID", "submit register", "submit register result failed, request error:%1",
     "submit register result failed, no target"},
};

} // namespace

// Result starts as Malformed, so the early returns that set only an error text report exactly
// that. The body is read from the reply and consumed, so a reply can be classified only once.
Result classify(QNetworkReply *reply, bool wantsReqid) {
    Result result;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        result.outcome = Outcome::NetworkFailure;
        result.error = IntroPwdReset::errCodeToString(reply ? int(reply->error()) : -1, {});
        return result;
    }
    // A body that is not JSON, or not an object, ends up as an empty object and fails the
    // return_code test below.
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    if (!object.contains(QStringLiteral("return_code"))) {
        result.error = IntroPwdReset::errCodeToString(-1, {});
        return result;
    }
    const int code = object.value(QStringLiteral("return_code")).toInt();
    if (code != 0) {
        result.outcome = Outcome::Refused;
        result.error = IntroPwdReset::errCodeToString(
            code, object.value(QStringLiteral("description")).toString());
        return result;
    }
    result.reqid = object.value(QStringLiteral("reqid")).toString();
    if (wantsReqid && result.reqid.isEmpty()) {
        result.error = IntroPwdReset::errCodeToString(-1, {});
        return result;
    }
    result.outcome = Outcome::Success;
    return result;
}

QString appVersionNumber() {
    // The width only pads: 20218 becomes "020218", and a longer number would keep all its digits.
    return QStringLiteral("%1").arg(appVersion(), 6, 10, QLatin1Char('0'));
}

Form submitForm(const QString &reqid, const QString &code) {
    return {{QStringLiteral("reqid"), reqid}, {QStringLiteral("smscode"), code}};
}

// Values go in as they are. registerAccount() passes the form through formBody(), so encoding them
// here as well would encode them twice.
Form registerForm(const QString &reqid, const QString &password, const QString &name,
                  const QString &nickname, bool female, const QString &passcode) {
    return {
        {QStringLiteral("reqid"), reqid},
        {QStringLiteral("password"), password},
        {QStringLiteral("name"), name},
        {QStringLiteral("app_plt"), cUpdatePlatform()},
        {QStringLiteral("app_ver"), appVersionNumber()},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("sex"), female ? QStringLiteral("female") : QStringLiteral("male")},
        {QStringLiteral("sn"), Orvo::serialNumberByUsername(name)},
        {QStringLiteral("passcode"), md5String(passcode)},
        {QStringLiteral("keydata"), QString()},
        {QStringLiteral("ver"), QStringLiteral("2")},
    };
}

Requester::Requester(QObject *step) : QObject(step) {}

void Requester::requestCode(const QString &username, Handler handler) {
    send(Code, Orvo_app_server::RegisterUser, nullptr, {{QStringLiteral("username"), username}},
         std::move(handler));
}

void Requester::submit(const Form &form, Handler handler) {
    const QString body = IntroPwdReset::formBody(form);
    // A non-null body makes send() choose POST. The pointer to the local string is fine because
    // send() dereferences it only during the call.
    send(Submit, Orvo_app_server::RegisterVerifySMSCode, &body, {}, std::move(handler));
}

void Requester::registerAccount(const Form &form, Handler handler) {
    const QString body = IntroPwdReset::formBody(form);
    send(Register, Orvo_app_server::RegisterUser, &body, {}, std::move(handler));
}

// The handler may run before this returns, namely when nothing was sent. Callers therefore set
// their waiting state before they call.
void Requester::send(Kind kind, const QString &path, const QString *form,
                     const QMap<QString, QString> &query, Handler handler) {
    // One counter serves all kinds and starts at 1, leaving 0 for "none yet". After a code request
    // (1), a submit (2) and a second code request (3), _pending holds 3, 2, 0: reply 1 is dropped
    // while reply 2 still counts.
    const quint64 serial = _pending[size_t(kind)] = ++_serials;
    const Xmpp::Server &server = Xmpp::server();
    const QString url = Orvo_app_server::appServerUrl(server.appSrvHost, server.appSrvPort, path);
    LOG_I(QLatin1String(kTexts[kind].sent));
    // The callback can outlive the step. The guard turns null when the step deletes this child, so
    // neither this object nor the handler, which points into the step, is touched afterwards.
    QPointer<Requester> guard(this);
    auto callback = [guard, kind, serial, handler](QNetworkReply *reply) {
        if (!guard) {
            LOG_E(QLatin1String(kTexts[kind].noTarget));
            return;
        }
        guard->finished(kind, serial, reply, handler);
    };
    QObject *reply =
        form ? OrvoNetWork::httpsPost(url, *form, callback, OrvoNetWork::RequestOptionVerifyPeer)
             : OrvoNetWork::httpsGet(url, query, callback, OrvoNetWork::RequestOptionVerifyPeer);
    // Nothing was sent (no application server known): as a failed request.
    if (!reply) finished(kind, serial, nullptr, handler);
}

void Requester::finished(Kind kind, quint64 serial, QNetworkReply *reply, const Handler &handler) {
    const quint64 pending = _pending[size_t(kind)];
    if (pending != serial) {
        LOG_I(QStringLiteral("OrvoNetWork::httpsGet %1 %2 != resID %3")
                  .arg(QLatin1String(kTexts[kind].pendingName))
                  .arg(pending)
                  .arg(serial));
        // The handler of an outdated request is never called, so whatever its step is waiting for
        // must be ended by the newer request's reply.
        return;
    }
    const Result result = classify(reply, kind == Code);
    // Only network failures are logged here; refused and malformed replies reach the step through
    // the handler alone.
    if (result.outcome == Outcome::NetworkFailure)
        LOG_E(QString::fromLatin1(kTexts[kind].failed)
                  .arg(reply ? int(reply->error()) : int(QNetworkReply::UnknownNetworkError)));
    // Comes last because the handler may send the next request straight away, as the code step
    // does without SMS.
    handler(result);
}

} // namespace IntroSignupRequests
