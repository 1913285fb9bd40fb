#include "webhelper/protocol/WebFrame.h"

#include "webhelper/protocol/WebProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

QByteArray encodeWebFrame(const char *category, const char *name, const QByteArray &payload) {
    QByteArray frame(category);
    frame += ':';
    frame += name;
    frame += ':';
    frame += payload.toBase64();
    frame += orvo_web_protoc::suffix;
    return frame;
}

std::optional<WebFrame> parseWebFramePiece(const QByteArray &piece) {
    namespace p = orvo_web_protoc;
    const QList<QByteArray> parts = piece.split(':');
    if (parts.size() < 2) return std::nullopt;
    static const char *const categories[] = {
        p::orvo_web_protoc_1_config::prefix, p::orvo_web_protoc_2_event::prefix,
        p::orvo_web_protoc_3_feedback::prefix, p::orvo_web_protoc_4_webfile::prefix,
        p::orvo_web_protoc_5_iq::prefix};
    bool known = false;
    for (const char *category : categories) known = known || parts[0] == category;
    if (!known) return std::nullopt;
    if (parts.size() == 2 && parts[0] != p::orvo_web_protoc_2_event::prefix) return std::nullopt;
    WebFrame frame{parts[0], parts[1], QByteArray()};
    if (parts.size() > 2) frame.payload = QByteArray::fromBase64(parts[2]);
    return frame;
}

QString webPayloadText(const QByteArray &payload) {
    const int nul = payload.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? payload : payload.left(nul));
}

bool webPayloadFlag(const QByteArray &payload) {
    return webPayloadText(payload).trimmed().toLower() == QLatin1String("true");
}

QJsonObject webPayloadObject(const QByteArray &payload) {
    return QJsonDocument::fromJson(payload).object();
}

QString webJsonString(const QJsonObject &object, const QString &key) {
    return object.value(key).toString();
}

QStringList webJsonStringList(const QJsonObject &object, const QString &key) {
    QStringList result;
    for (const QJsonValue &value : object.value(key).toArray()) result.append(value.toString());
    return result;
}

QJsonArray webJsonArray(const QByteArray &bytes) { return QJsonDocument::fromJson(bytes).array(); }
