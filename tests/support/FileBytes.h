#pragma once

// Whole-file reads and writes for tests that prepare input files and check output files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace TestSupport {

// Writes data as the whole content of path; false when it cannot be written whole.
inline bool writeFileBytes(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Writes data as the whole content of path, making its missing folders, and sets the
// permissions when any are given.
inline bool writeFileAt(const QString &path, const QByteArray &data,
                        QFileDevice::Permissions permissions = QFileDevice::Permissions()) {
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFileBytes(path, data) &&
           (!permissions || QFile(path).setPermissions(permissions));
}

// The whole content of path; empty when it cannot be read.
inline QByteArray readFileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace TestSupport
