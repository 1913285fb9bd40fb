#pragma once

// The store's put policy: the scope an upload may write and until when.

#include <QByteArray>
#include <QString>

class QNMac;

class QNPutPolicy {
public:
    static constexpr qint64 kDefaultLifetimeSec = 3600;

    explicit QNPutPolicy(const QString &scope) : _scope(scope) {}

    QString scope() const { return _scope; }
    // Unix seconds; 0 means now + kDefaultLifetimeSec when the token is made.
    qint64 deadline() const { return _deadline; }
    void setDeadline(qint64 unixSeconds) { _deadline = unixSeconds; }

    // Compact JSON with "deadline" and "scope"; a deadline of 0 is written as given.
    QByteArray toJson() const;
    // Fills in the default deadline when none is set, then signs the JSON.
    QString makeUploadToken(const QNMac &mac);

private:
    QString _scope;
    qint64 _deadline = 0;
};
