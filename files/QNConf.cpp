/*
 * Keeps three deployment addresses in globals behind one read-write lock, so that threads may read
 * them while another sets one. The setters trim and test a text before storing it, and the getters
 * return a copy taken under the lock. load() runs check() over the whole deployment file first and
 * then calls the setters for the keys it holds, so a refused file changes none of the addresses.
 */
#include "files/QNConf.h"

#include "core/deploymentfile.h"
#include "core/logs.h"
#include "core/settings.h"

#include <QReadWriteLock>
#include <QUrl>

namespace {

QReadWriteLock gLock;
QString gUploadHost = QNConf::defaultUploadHost();
QString gDumpDownloadBase;
// Empty stands for the built-in list: wallpaperList() puts WallPaperUrl in its place when read.
QString gWallpaperList;
const QString kUploadHostKey = QStringLiteral("fileServer/uploadHost");
const QString kDumpDownloadBaseKey = QStringLiteral("fileServer/dumpDownloadBase");
const QString kWallpaperListKey = QStringLiteral("fileServer/wallpaperList");

// The upload host must be https; the download base, only ever logged, may be plain http.
bool acceptable(const QString &value, bool plainHttpToo = false) {
    const QUrl url(value, QUrl::StrictMode);
    const bool scheme = url.scheme() == QLatin1String("https") ||
                        (plainHttpToo && url.scheme() == QLatin1String("http"));
    return url.isValid() && scheme && !url.host().isEmpty();
}

// Sets `target` to the address (the fallback when empty) unless it is refused; `slash` adds a
// missing final "/".
bool store(QString &target, const QString &address, const QString &fallback, bool plainHttpToo,
           bool slash, const QString &refusal) {
    QString value = address.trimmed();
    if (value.isEmpty()) value = fallback;
    // The value is tested before the lock is taken, so a refusal leaves the target as it was and
    // readers wait just for the assignment.
    if (!acceptable(value, plainHttpToo)) {
        LOG_E(refusal);
        return false;
    }
    if (slash && !value.endsWith(QLatin1Char('/'))) value += QLatin1Char('/');
    QWriteLocker lock(&gLock);
    target = value;
    return true;
}

} // namespace

QString QNConf::defaultUploadHost() { return QStringLiteral("https://upload.qiniup.com"); }

QString QNConf::uploadHost() {
    QReadLocker lock(&gLock);
    return gUploadHost;
}

bool QNConf::setUploadHost(const QString &address) {
    return store(gUploadHost, address, defaultUploadHost(), false, false,
                 QStringLiteral("upload host refused: not an https address"));
}

QString QNConf::dumpDownloadBase() {
    QReadLocker lock(&gLock);
    return gDumpDownloadBase;
}

bool QNConf::setDumpDownloadBase(const QString &address) {
    // A blank text is handled before store(), which would take the empty fallback, find it
    // unacceptable and refuse it.
    if (address.trimmed().isEmpty()) {
        QWriteLocker lock(&gLock);
        gDumpDownloadBase.clear();
        return true;
    }
    return store(gDumpDownloadBase, address, QString(), true, true,
                 QStringLiteral("dump download base refused: not an http or https address"));
}

QString QNConf::wallpaperList() {
    QReadLocker lock(&gLock);
    return gWallpaperList.isEmpty() ? QString::fromLatin1(WallPaperUrl) : gWallpaperList;
}

bool QNConf::setWallpaperList(const QString &address) {
    if (address.trimmed().isEmpty()) {
        QWriteLocker lock(&gLock);
        gWallpaperList.clear();
        return true;
    }
    return store(gWallpaperList, address, QString(), false, false,
                 QStringLiteral("wallpaper list refused: not an https address"));
}

bool QNConf::check(const DeploymentFile &file, QString *error) {
    // An upload host key that is present but blank is refused here, whereas a blank download base
    // or wallpaper list passes and resets its setting.
    if (file.contains(kUploadHostKey) && !acceptable(file.value(kUploadHostKey).trimmed())) {
        if (error) *error = QStringLiteral("upload host must be an https address");
        return false;
    }
    const QString base = file.value(kDumpDownloadBaseKey).trimmed();
    if (file.contains(kDumpDownloadBaseKey) && !base.isEmpty() && !acceptable(base, true)) {
        if (error) *error = QStringLiteral("dump download base must be an http or https address");
        return false;
    }
    const QString wallpapers = file.value(kWallpaperListKey).trimmed();
    if (file.contains(kWallpaperListKey) && !wallpapers.isEmpty() && !acceptable(wallpapers)) {
        if (error) *error = QStringLiteral("wallpaper list must be an https address");
        return false;
    }
    return true;
}

bool QNConf::load(const DeploymentFile &file, QString *error) {
    if (!check(file, error)) return false;
    // Keys absent from the file keep their present values. The setters apply the same test that
    // check() has just passed, so the chain is not expected to stop halfway.
    return (!file.contains(kUploadHostKey) || setUploadHost(file.value(kUploadHostKey))) &&
           (!file.contains(kDumpDownloadBaseKey) ||
            setDumpDownloadBase(file.value(kDumpDownloadBaseKey))) &&
           (!file.contains(kWallpaperListKey) || setWallpaperList(file.value(kWallpaperListKey)));
}
