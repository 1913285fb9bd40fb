/*
 * Serialises the policy and has QNMac sign it. makeUploadToken() stores the default deadline it
 * fills in, so a later call on the same object reuses that moment.
 */
#include "files/QNPutPolicy.h"

#include "files/QNMac.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray QNPutPolicy::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("scope"), _scope);
    object.insert(QStringLiteral("deadline"), _deadline);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString QNPutPolicy::makeUploadToken(const QNMac &mac) {
    if (_deadline == 0) _deadline = QDateTime::currentSecsSinceEpoch() + kDefaultLifetimeSec;
    return mac.signWithData(toJson());
}
