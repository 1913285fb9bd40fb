#pragma once

// The three requests of a sign-up to the application server: the code request (GET
// "/app/register_user" with the new account's user name, answered with a registration id),
// the submit of the SMS code (POST "/app/register_verify_smscode") and the registration
// itself (POST "/app/register_user"). Replies are JSON objects with "return_code" (0 is
// success), "description" and, for the code request, "reqid".
//
// Only the newest request of each kind counts: an older reply is logged and dropped, and a
// reply that arrives after its step is gone is only logged. Every request verifies the
// server's certificate, and every form value is percent-encoded so that "&", "=", "+" or "%"
// in a password or nickname stay what they are.
//
// User-interface thread only.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <array>
#include <functional>

class QNetworkReply;

namespace IntroSignupRequests {

enum class Outcome { Success, NetworkFailure, Malformed, Refused };

struct Result {
    Outcome outcome = Outcome::Malformed;
    QString error; // the text to show; empty on success
    QString reqid; // the code request's registration id on success
};

// How a finished reply reads; null (nothing was sent) as a network failure. With `wantsReqid`
// a success without a non-empty "reqid" is malformed.
Result classify(QNetworkReply *reply, bool wantsReqid);

using Form = QList<QPair<QString, QString>>;

// The version as six digits ("020218" for 2.2.18).
QString appVersionNumber();
Form submitForm(const QString &reqid, const QString &code);
// The registration: "sn" is a new software key serial of `name`, "passcode" the MD5 of the
// deployment's passcode for new accounts.
Form registerForm(const QString &reqid, const QString &password, const QString &name,
                  const QString &nickname, bool female, const QString &passcode);

// The requests of one step. Made as the step's child: when the step is deleted, replies
// still under way find no target and are only logged.
class Requester : public QObject {
    Q_OBJECT

public:
    enum Kind { Code, Submit, Register };
    using Handler = std::function<void(const Result &)>;

    explicit Requester(QObject *step);

    // Sends one request of the kind: the code request with its user name, the two others with
    // their forms. From now on only this request's reply reaches its handler.
    void requestCode(const QString &username, Handler handler);
    void submit(const Form &form, Handler handler);
    void registerAccount(const Form &form, Handler handler);

    // The serial of the newest request of the kind (0: none yet).
    quint64 pending(Kind kind) const { return _pending[size_t(kind)]; }

private:
    void send(Kind kind, const QString &path, const QString *form,
              const QMap<QString, QString> &query, Handler handler);
    void finished(Kind kind, quint64 serial, QNetworkReply *reply, const Handler &handler);

    std::array<quint64, 3> _pending{};
    quint64 _serials = 0;
};

} // namespace IntroSignupRequests
