#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The absolute, cleaned folder of the executable, or empty.
QString executableFolder(int argc, char **argv) {
    if (argc <= 0 || !argv || !argv[0] || !argv[0][0]) return QString();
    QString path = QFile::decodeName(argv[0]);
    if (!path.contains(QLatin1Char('/')) && !QFileInfo(path).isFile()) {
        path = QStandardPaths::findExecutable(path);
        if (path.isEmpty()) return QString();
    }
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    return QDir::cleanPath(info.absolutePath());
}

} // namespace

QString psAppDataPath() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) return QString();
        base = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base) + QStringLiteral("/Tessaly/");
}

QString psCurrentExeDirectory(int argc, char **argv) {
    const QString folder = executableFolder(argc, argv);
    if (folder.isEmpty()) return QString();
    const QString parent = QDir::cleanPath(folder + QStringLiteral("/.."));
    return parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
}

QString psCurrentExeName(int argc, char **argv) {
    const QString folder = executableFolder(argc, argv);
    if (folder.isEmpty()) return QString();
    return QFileInfo(folder).fileName();
}
