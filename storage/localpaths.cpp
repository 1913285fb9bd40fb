#include "storage/localpaths.h"

#include "core/logs.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace Local {
namespace {

// Written on the user-interface thread and read by the local loader's worker thread, so
// guarded all the same.
QMutex gPathsMutex;
QString gBasePath;
QString gUserBasePath;

QString withSlash(const QString &path) {
    return (path.isEmpty() || path.endsWith(QLatin1Char('/'))) ? path : path + QLatin1Char('/');
}

} // namespace

QString toFilePart(uint64 value) {
    static const char digits[] = "0123456789ABCDEF";
    QString result(16, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        result[i] = QLatin1Char(digits[value & 0x0F]);
        value >>= 4;
    }
    return result;
}

uint64 md5Prefix64(const QByteArray &data) {
    uchar digest[16];
    hashMd5(data.constData(), uint32(data.size()), digest);
    uint64 result = 0;
    for (int i = 7; i >= 0; --i) result = (result << 8) | digest[i];
    return result;
}

QString dataFolderPath() { return cWorkingDir() + QStringLiteral("zdata/"); }

bool setBasePath(const QString &path) {
    QMutexLocker lock(&gPathsMutex);
    gUserBasePath.clear();
    gBasePath.clear();
    if (path.isEmpty()) return true;
    const QString folder = withSlash(path);
    if (!QDir().mkpath(folder)) {
        LOG_E(QStringLiteral("could not create the local data folder"));
        return false;
    }
    gBasePath = folder;
    return true;
}

QString basePath() {
    QMutexLocker lock(&gPathsMutex);
    return gBasePath;
}

QString userFolderName() { return toFilePart(md5Prefix64(cDataFile().toUtf8())); }

bool openUserFolder() {
    QMutexLocker lock(&gPathsMutex);
    if (gBasePath.isEmpty()) return false;
    const QString folder = gBasePath + userFolderName() + QLatin1Char('/');
    if (!QDir().mkpath(folder)) {
        LOG_E(QStringLiteral("could not create the user folder"));
        return false;
    }
    // The folder holds the stored login: owner only, also when an older run left it open.
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        LOG_E(QStringLiteral("could not restrict the user folder to its owner"));
        return false;
    }
    gUserBasePath = folder;
    return true;
}

void closeUserFolder() {
    QMutexLocker lock(&gPathsMutex);
    gUserBasePath.clear();
}

QString userBasePath() {
    QMutexLocker lock(&gPathsMutex);
    return gUserBasePath;
}

QString userPath() { return userBasePath(); }

QString folderFor(int options) {
    QMutexLocker lock(&gPathsMutex);
    return (options & FileOption_User) ? gUserBasePath : gBasePath;
}

bool working(int options) { return !folderFor(options).isEmpty(); }

bool removeFolder(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink()) return QFile::remove(path);
    if (!info.exists()) return true;
    // Entries are removed, never followed: a link inside is removed as a file.
    return QDir(path).removeRecursively();
}

} // namespace Local
