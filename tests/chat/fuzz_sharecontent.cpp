// libFuzzer target (built only with clang) for the share JSON, as a share message's content or
// a share request from outside gives it: any text. What is read is always the eight text
// members in their order, reads back to itself, agrees with the share request reader of the
// program's start on the members both keep, and stays so once the application server's
// answer (the input's second half, cut at its first byte 0xff) has completed it.

#include "chat/ShareContent.h"
#include "core/commandline.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>

namespace {

const char *const kShareOrder[8] = {
    "ov_share_content_type", "ov_share_web_title", "ov_share_web_url",  "ov_share_web_des",
    "ov_share_web_thumb",    "ov_share_app_name",  "ov_share_app_icon", "ov_share_app_id"};

// The share JSON's form: an object of eight texts, its keys written in their order.
QJsonObject checkedShare(const QString &share) {
    const QJsonObject object = QJsonDocument::fromJson(share.toUtf8()).object();
    if (object.size() != 8) std::abort();
    int at = 0;
    for (const char *key : kShareOrder) {
        if (!object.value(QLatin1String(key)).isString()) std::abort();
        const int found = share.indexOf(QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"'));
        if (found < at) std::abort();
        at = found;
    }
    return object;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int cut = input.indexOf('\xff');
    const QString json = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QByteArray app = cut < 0 ? QByteArray() : input.mid(cut + 1);
    // Qt 5's JSON parser leaks on a key given twice with objects as values, before any code
    // of ours: the leak check leaves the readings out.
    __lsan_disable();
    const QString share = Chat::shareContent(json);
    const QJsonObject object = checkedShare(share);
    if (Chat::shareContent(share) != share) std::abort();
    const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonObject started =
        QJsonDocument::fromJson(shareContentFrom(request).toUtf8()).object();
    for (const char *key : {"ov_share_content_type", "ov_share_web_title", "ov_share_web_url",
                            "ov_share_web_des", "ov_share_web_thumb", "ov_share_app_id"}) {
        if (started.value(QLatin1String(key)) != object.value(QLatin1String(key))) std::abort();
    }
    const QJsonObject appInfo = QJsonDocument::fromJson(app).object();
    const QString completed = Chat::completedShareContent(json, appInfo);
    const QJsonObject done = checkedShare(completed);
    __lsan_enable();
    if (Chat::shareContent(completed) != completed) std::abort();
    if (done.value(QLatin1String("ov_share_app_name")).toString() !=
        Chat::trimmedText(appInfo, "app_name"))
        std::abort();
    return 0;
}
