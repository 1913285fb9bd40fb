// libFuzzer target (built only with clang) for the web-download history as its store gives it
// back: the first byte picks the stored form of a value (a variant's stream form, a record's
// JSON or the list of keys) or a record's JSON alone. A value read is one of the two types the
// history writes and is written and read back to the same value; a record read from any JSON
// is written and read back to the same fields and the same stored bytes, under its own key.

#include "webhelper/WebFileItem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <QVariant>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool sameRecord(const WebFileItem &a, const WebFileItem &b) {
    return a.name() == b.name() && a.createTime() == b.createTime() &&
           a.updateTime() == b.updateTime() && a.url() == b.url() &&
           a.savedPath() == b.savedPath() && a.fileSize() == b.fileSize() &&
           a.status() == b.status();
}

void checkRecord(const QByteArray &json) {
    const QString key = QStringLiteral("k1");
    WebFileItem item(key);
    // Qt 5's JSON parser leaks on a key given twice with objects as values, before any code
    // of ours: the leak check leaves the readings out.
    __lsan_disable();
    item.fromJson(json);
    const QByteArray stored = item.toJson();
    WebFileItem again(key);
    again.fromJson(stored);
    __lsan_enable();
    if (item.key() != key || !sameRecord(item, again) || again.toJson() != stored) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    if (data[0] & 1) {
        checkRecord(bytes);
        return 0;
    }
    const QVariant value = webFileStoreValue(bytes);
    if (!value.isValid()) return 0;
    const int type = value.userType();
    if (type != QMetaType::QByteArray && type != QMetaType::QStringList) std::abort();
    const QVariant back = webFileStoreValue(webFileStoreBytes(value));
    if (back.userType() != type || back != value) std::abort();
    if (type == QMetaType::QByteArray) checkRecord(value.toByteArray());
    return 0;
}
