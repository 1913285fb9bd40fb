#include "core/deploymentfile.h"

#include <QFileInfo>
#include <QSettings>

std::unique_ptr<QSettings> openDeploymentFile(const QString &path, QString *error) {
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return std::unique_ptr<QSettings>();
    };
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return fail(QStringLiteral("deployment settings file not readable: %1").arg(path));
    auto file = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (file->status() != QSettings::NoError)
        return fail(QStringLiteral("deployment settings file malformed: %1").arg(path));
    return file;
}
