/*
 * Lists one folder, without its subfolders, and answers at the first name that fits; the
 * comparison is case-sensitive, which keeps "LOG" apart from "000003.log", and a missing folder
 * gives false.
 */
#include "core/dbfolder.h"

#include <QDir>
#include <QStringList>

namespace LevelDbFolder {

bool holdsDatabase(const QString &folder) {
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name == QLatin1String("CURRENT") || name.startsWith(QLatin1String("MANIFEST-")) ||
            name.endsWith(QLatin1String(".ldb")) || name.endsWith(QLatin1String(".sst")) ||
            name.endsWith(QLatin1String(".log")))
            return true;
    }
    return false;
}

} // namespace LevelDbFolder
