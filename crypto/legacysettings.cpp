#include "crypto/legacysettings.h"

#include <mutex>

namespace Orvo {
namespace {

// Deployment values of the legacy format; override them with cSetLegacyKey/cSetLegacyIV
// (for example from the installation's configuration) when they differ.
const char kDefaultLegacyKeyHex[] =
    "5d1c8a3e7f20b4966ce31f0a29d87b4410e6c25f93ab0d7748f13a6c20e95b81";
const char kDefaultLegacyIVHex[] = "a7306f1e9c42d85b13e07a6cf4299d30";

struct LegacySettings {
    std::mutex mutex;
    QByteArray key = QByteArray::fromHex(kDefaultLegacyKeyHex);
    QByteArray iv = QByteArray::fromHex(kDefaultLegacyIVHex);
};

LegacySettings &settings() {
    static LegacySettings s;
    return s;
}

} // namespace

QByteArray cLegacyKey() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().key;
}

bool cSetLegacyKey(const QByteArray &key) {
    if (key.size() != 32) return false;
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().key = key;
    return true;
}

QByteArray cLegacyIV() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().iv;
}

bool cSetLegacyIV(const QByteArray &iv) {
    if (iv.size() != 16) return false;
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().iv = iv;
    return true;
}

void resetLegacySettings() {
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().key = QByteArray::fromHex(kDefaultLegacyKeyHex);
    settings().iv = QByteArray::fromHex(kDefaultLegacyIVHex);
}

} // namespace Orvo
