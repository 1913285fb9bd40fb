#pragma once

// The recording desktop notification service (tests/app/notify_service.py) on the test's own
// session bus (SessionBus.h): the calls it recorded, read back as JSON objects, and the
// desktop's click on a notification. Header-only.

#include "support/BusStandIn.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

namespace TestSupport {

class NotifyService {
public:
    bool start() {
        _record = _dir.filePath(QStringLiteral("calls.jsonl"));
        return _standIn.start(QStringLiteral("tests/app/notify_service.py"), _record);
    }
    void stop() { _standIn.stop(); }

    // Every recorded call, in order.
    QList<QJsonObject> calls(const QString &name = QString()) const {
        QList<QJsonObject> result;
        QFile file(_record);
        if (!file.open(QIODevice::ReadOnly)) return result;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            const QJsonObject call = QJsonDocument::fromJson(line).object();
            if (name.isEmpty() || call.value(QStringLiteral("call")).toString() == name) {
                result << call;
            }
        }
        return result;
    }
    QByteArray recordBytes() const {
        QFile file(_record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    uint lastId() const {
        const QList<QJsonObject> notified = calls(QStringLiteral("Notify"));
        return notified.isEmpty() ? 0 : uint(notified.last().value(QStringLiteral("id")).toInt());
    }
    bool closed(uint id) const {
        for (const QJsonObject &call : calls(QStringLiteral("CloseNotification"))) {
            if (uint(call.value(QStringLiteral("id")).toInt()) == id) return true;
        }
        return false;
    }
    // The desktop's click on a notification.
    bool click(uint id, const QString &key = QStringLiteral("default")) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.tessaly.test.Notifications"), QStringLiteral("Invoke"));
        call << id << key;
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    QTemporaryDir _dir;
    QString _record;
    BusStandIn _standIn;
};

} // namespace TestSupport
