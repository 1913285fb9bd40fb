#pragma once

// The passcode check of the software security key. The passcode dialog asks
// security()->authenticate(own bare JID, typed text) and matches authSucceed and
// authFailed against the id it got back. The typed text is compared with the record the
// server keeps (the lower-case hex MD5 of the passcode) through the session manager's
// record query.
//
// Only the MD5 of the typed passcode is held, and only while its check is pending;
// neither it nor the record reaches a log.

#include "protocol/XmppResultHandler.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace Xmpp {

class XmppManager;

enum SecurityAuthFailCode : int {
    SecurityAuthFailMismatch = 0,    // the passcode does not match the record
    SecurityAuthFailUnavailable = 1, // no answer, an error, a server failure or no record
};

class RezaDuvir : public QObject {
    Q_OBJECT

public:
    // Listens to the session manager of the moment; security() makes the process-wide one.
    RezaDuvir();
    ~RezaDuvir() override;

    RezaDuvir(const RezaDuvir &) = delete;
    RezaDuvir &operator=(const RezaDuvir &) = delete;

    // The id of the record query the answer will carry, or empty when nothing could be
    // sent (not connected, no own name). The same user and passcode again within a
    // second give the pending id and send nothing.
    QString authenticate(const QString &user, const QString &passcode);

signals:
    void authSucceed(QString id);
    void authFailed(QString id, Xmpp::SecurityAuthFailCode code);

public slots:
    void onVelskOperateReceived(Xmpp::XmppResult result, QString id, int operation, QString text);

private:
    // Follows the current session manager: a new one replaces the one listened to.
    void follow();

    QPointer<XmppManager> m_manager;
    QString m_user;
    QString m_passcodeDigest; // MD5 of the pending check's passcode; empty when none
    QString m_pendingId;
    quint64 m_sentAt = 0; // monotonic milliseconds of the pending query
};

// The one authenticator of the process, made on the first call (from any thread) and
// kept to the exit. Start-up makes the session manager first.
RezaDuvir *security();

} // namespace Xmpp

Q_DECLARE_METATYPE(Xmpp::SecurityAuthFailCode)
