/*
 * Keeps the version the running program reports: the build's own until a bundle's version file
 * replaces it. Loading reads the file, parses it and checks platform and number before it touches
 * either global, so a refused file changes neither. Number and text change together, on loading
 * and on a reset.
 */
#include "core/version.h"

#include "core/logs.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <atomic>
#include <cstring>

namespace {

// Set once at start, before other threads run; read from any thread afterwards.
std::atomic<int> gVersion{BuiltAppVersion};
char gVersionText[32] = {};

bool isVersionWord(const QByteArray &word, const char *pattern) {
    return QRegularExpression(QLatin1String(pattern)).match(QString::fromLatin1(word)).hasMatch();
}

} // namespace

int appVersion() { return gVersion.load(std::memory_order_acquire); }

// An empty first byte means that no file was accepted yet, so the build's text stands in.
const char *appVersionStr() { return gVersionText[0] ? gVersionText : BuiltAppVersionStr; }

QString bundleVersionPath(const QString &bundle) {
    return bundle + QStringLiteral("/Contents/Resources/version");
}

std::optional<BundleVersion> parseBundleVersion(const QByteArray &contents) {
    const QList<QByteArray> words = contents.trimmed().split(' ');
    // Newlines are counted before trimming, so one is allowed and two are refused. Two spaces in a
    // row make an empty fourth word, which fails the size check. At most nine digits keep toInt()
    // within int, and the longest text, 19 characters, fits gVersionText.
    if (words.size() != 3 || contents.count('\n') > 1 ||
        !isVersionWord(words[0], "^[1-9][0-9]{0,8}$") ||
        !isVersionWord(words[1], "^[0-9]{1,4}(\\.[0-9]{1,4}){0,3}$") ||
        !isVersionWord(words[2], "^[A-Za-z0-9]{1,16}$")) {
        return std::nullopt;
    }
    BundleVersion result;
    result.version = words[0].toInt();
    result.text = words[1];
    result.module = words[2];
    return result;
}

QByteArray bundleVersionContents(const BundleVersion &version) {
    return QByteArray::number(version.version) + ' ' + version.text + ' ' + version.module + '\n';
}

void loadBundleVersion(const QString &bundle) {
    QFile file(bundleVersionPath(bundle));
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_W(QStringLiteral("Version file %1 cannot be read").arg(file.fileName()));
        return;
    }
    const std::optional<BundleVersion> read = parseBundleVersion(file.read(256));
    if (!read) {
        LOG_W(QStringLiteral("Version file %1 is not a version line").arg(file.fileName()));
        return;
    }
    // An equal number passes: a file with 20218 on a 20218 build still sets the text.
    if (read->module != BuiltModule || read->version < BuiltAppVersion) {
        LOG_W(QStringLiteral("Version file %1 names %2 for '%3'; this build is %4 for '%5'")
                  .arg(file.fileName())
                  .arg(read->version)
                  .arg(QString::fromLatin1(read->module))
                  .arg(BuiltAppVersion)
                  .arg(QLatin1String(BuiltModule)));
        return;
    }
    // The text goes first: the release store then shows it complete to a thread that reads the new
    // number through appVersion().
    qstrncpy(gVersionText, read->text.constData(), sizeof(gVersionText));
    gVersion.store(read->version, std::memory_order_release);
}

void resetAppVersion() {
    qstrncpy(gVersionText, BuiltAppVersionStr, sizeof(gVersionText));
    gVersion.store(BuiltAppVersion, std::memory_order_release);
}
