#include "webhelper/lanternix/OrvoJsBridge.h"

#include "webhelper/lanternix/LanternixSender.h"
#include "webhelper/lanternix/RequestKey.h"
#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebProtocol.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QtDebug>

#include <utility>

OrvoJsBridge::OrvoJsBridge(QObject *parent) : QObject(parent) {}

void OrvoJsBridge::setSender(LanternixSender *sender) { _sender = sender; }

void OrvoJsBridge::setUserInfoGate(std::function<bool()> gate) { _userInfoGate = std::move(gate); }

void OrvoJsBridge::postLog(const QString &log) {
    if (log.isEmpty()) return;
    emit receiveLog(log);
    if (_sender) {
        _sender->writeFeedback(
            QString::fromLatin1(orvo_web_protoc::orvo_web_protoc_3_feedback::_17_receive_log), log);
    }
}

bool OrvoJsBridge::postMessage(const QString &msg) {
    if (!msg.isEmpty()) emit getWebMessage(msg);
    return true;
}

QString OrvoJsBridge::getCurrentUserInfo() {
    QString key;
    {
        QMutexLocker lock(&_mutex);
        // A call made from the event passes of a waiting one.
        if (!_pendingKey.isEmpty()) return QString();
        if (!_userInfoGate || !_userInfoGate()) {
            qDebug("getCurrentUserInfo: refused to a page without the access token");
            return QString();
        }
        key = newRequestKey();
        _pendingKey = key;
        _answer.clear();
        _hasAnswer = false;
    }
    // Each answer's permit is taken in the round it came; none can be left, but a stray one
    // would end this wait at once with nothing.
    while (_answered.tryAcquire()) {}
    emit currentUserInfo(key);
    if (_sender) {
        _sender->writeIQ(
            QString::fromLatin1(orvo_web_protoc::orvo_web_protoc_5_iq::_10_currentUserInfo), key);
    }
    // Events are processed outside the lock: the answer and nested calls come through them.
    for (int round = 0; round < UserInfoRounds; ++round) {
        QCoreApplication::processEvents();
        if (_answered.tryAcquire(1, _roundMs)) break;
    }
    QMutexLocker lock(&_mutex);
    _pendingKey.clear();
    _hasAnswer = false;
    return std::exchange(_answer, QString());
}

void OrvoJsBridge::onCurrentUserInfo(const QByteArray &json) {
    const QJsonObject answer = webPayloadObject(json);
    const QString key = webJsonString(answer, QStringLiteral("key"));
    const QString info = webJsonString(answer, QStringLiteral("info"));
    {
        QMutexLocker lock(&_mutex);
        if (_pendingKey.isEmpty() || key != _pendingKey || _hasAnswer) return;
        _answer = info;
        _hasAnswer = true;
    }
    _answered.release();
}
