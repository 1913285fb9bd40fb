/*
 * Holds the process-wide legacy key and IV and fills them from a deployment file or from the
 * setters. One mutex guards both values, and the accessors return copies taken under it.
 * readLegacy parses and validates into the caller's arrays without touching the shared state, so
 * checkLegacySettings can run the same test as a load and change nothing.
 */
#include "crypto/legacysettings.h"

#include "core/deploymentfile.h"
#include "crypto/velsk.h"

#include <optional>

#include <mutex>

namespace Orvo {
namespace {

constexpr int kKeySize = 32;
constexpr int kIVSize = 16;

struct LegacySettings {
    std::mutex mutex;
    QByteArray key;
    QByteArray iv;
};

LegacySettings &settings() {
    static LegacySettings s;
    return s;
}

// Exactly size bytes written as 2 * size hexadecimal digits, else empty.
QByteArray fromStrictHex(const QString &text, int size) {
    // Surrounding whitespace is tolerated; for a size of 32 exactly 64 characters must remain.
    const QByteArray hex = text.trimmed().toLatin1();
    if (hex.size() != 2 * size) return QByteArray();
    // QByteArray::fromHex skips characters that are not hex digits, so without this loop a key
    // with one mistyped letter would still decode, with its digits shifted, to a wrong value.
    for (const char c : hex) {
        const bool digit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) return QByteArray();
    }
    return QByteArray::fromHex(hex);
}

} // namespace

QByteArray cLegacyKey() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().key;
}

bool cSetLegacyKey(const QByteArray &key) {
    if (key.size() != kKeySize) return false;
    std::lock_guard<std::mutex> lock(settings().mutex);
    // Assigning a new value does not zero the old buffer, so the outgoing key is wiped first.
    wipeBytes(settings().key);
    settings().key = key;
    return true;
}

QByteArray cLegacyIV() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().iv;
}

bool cSetLegacyIV(const QByteArray &iv) {
    if (iv.size() != kIVSize) return false;
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().iv = iv;
    return true;
}

// The setters work separately, so this stays false after only one of them has run.
bool hasLegacySettings() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().key.size() == kKeySize && settings().iv.size() == kIVSize;
}

namespace {

// The [legacy] values of a file: nothing when the section is absent; false when refused.
bool readLegacy(const DeploymentFile &file, QByteArray *key, QByteArray *iv, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    const QString keyName = QStringLiteral("legacy/key");
    const QString ivName = QStringLiteral("legacy/iv");
    const bool hasKey = file.contains(keyName);
    const bool hasIV = file.contains(ivName);
    // Success with both outputs untouched; loadLegacySettings recognises this case by the key
    // still being empty.
    if (!hasKey && !hasIV) return true;
    if (hasKey != hasIV) return fail(QStringLiteral("legacy key and IV must be given together"));

    // The reasons never repeat a value: it may be the real key with a typo.
    *key = fromStrictHex(file.value(keyName), kKeySize);
    *iv = fromStrictHex(file.value(ivName), kIVSize);
    if (key->isEmpty() || iv->isEmpty()) {
        wipeBytes(*key);
        key->clear();
        iv->clear();
        return fail(QStringLiteral("legacy key must be 64 and legacy IV 32 hexadecimal digits"));
    }
    return true;
}

} // namespace

bool loadLegacySettings(const QString &path, QString *error) {
    const std::optional<DeploymentFile> file = DeploymentFile::open(path, error);
    return file && loadLegacySettings(*file, error);
}

bool checkLegacySettings(const DeploymentFile &file, QString *error) {
    QByteArray key, iv;
    const bool ok = readLegacy(file, &key, &iv, error);
    wipeBytes(key);
    return ok;
}

bool loadLegacySettings(const DeploymentFile &file, QString *error) {
    QByteArray key, iv;
    if (!readLegacy(file, &key, &iv, error)) return false;
    if (key.isEmpty()) return true;
    // Key and IV change under a single lock, so no reader can get in between the two assignments.
    std::lock_guard<std::mutex> lock(settings().mutex);
    wipeBytes(settings().key);
    settings().key = key;
    settings().iv = iv;
    return true;
}

void resetLegacySettings() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    wipeBytes(settings().key);
    settings().key.clear();
    settings().iv.clear();
}

} // namespace Orvo
