#include "core/appfiles.h"

#include "core/types.h"

#include <QDir>
#include <QFileInfo>

namespace App {

QString toMD5(const QString &text) { return md5String(text); }

QString correctNewFilename(const QString &folder, const QString &name) {
    const QDir dir(folder);
    if (!dir.exists()) return name;
    QString result = name;
    for (int i = 2; QFileInfo::exists(dir.filePath(result)); ++i)
        result = QStringLiteral("%1 (%2)").arg(name).arg(i);
    return result;
}

} // namespace App
