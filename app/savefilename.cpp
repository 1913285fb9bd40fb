/*
 * Decides the path under which a downloaded or exported file is written. The name is cleaned
 * first; then either the save dialog is asked, with a filter reordered to suit the name's
 * extension, or a path is put together in the download folder. On both roads a leading dot marks a
 * name to be replaced by a generated one. The document helpers supply such names and matching
 * filters from a MIME type.
 */
#include "app/savefilename.h"

#include "core/mimetype.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "ui/widgets/filedialog.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace App {
namespace {

const QString kGroupSeparator = QStringLiteral(";;");

// A QDir built without a path reports ".", which here stands for no folder given.
bool hasFolder(const QDir &dir) { return dir.path() != QLatin1String("."); }

QString askForName(const QString &title, const QString &filter, const QString &prefix, QString name,
                   const QDir &dir) {
    if (!name.isEmpty() && name.at(0) == QLatin1Char('.')) {
        name = filedialogDefaultName(prefix, name);
    } else if (hasFolder(dir)) {
        const QString folder = dir.absolutePath();
        if (folder != cDialogLastPath()) {
            cSetDialogLastPath(folder);
            fileDialogBackend()->writeUserSettings();
        }
    }
    QString chosen;
    if (!filedialogGetSaveFile(chosen, title, saveFileFilterFor(filter, name), name)) {
        return QString();
    }
    return chosen;
}

} // namespace

QString downloadFolderFor(const QString &setting, const QString &systemFolder) {
    QString folder;
    if (setting.isEmpty()) folder = systemFolder;
    else if (setting == QLatin1String("tmp")) folder = cTempDir();
    else folder = setting;
    return folder.isEmpty() ? cTempDir() : folder;
}

QString cleanReceivedFileName(QString name) {
    for (QChar &c : name) {
        const ushort u = c.unicode();
        if (u == ':' || u == '/' || u == '\\' || u == '\r' || u == '\n') c = QLatin1Char('_');
    }
    if (name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

QString saveFileFilterFor(const QString &filter, const QString &name) {
    const QString ext = QFileInfo(name).suffix();
    if (ext.isEmpty()) return filter;
    // The extension goes unescaped into the patterns below, so one with other characters is turned
    // away first.
    static const QRegularExpression plain(QStringLiteral("^[a-zA-Z_0-9]+$"));
    if (!plain.match(ext).hasMatch()) return QString();
    QStringList groups = filter.split(kGroupSeparator, Qt::KeepEmptyParts);
    if (groups.size() < 2) return QString();
    const QString first = groups.front();
    const int start = first.indexOf(QStringLiteral("(*."));
    if (start < 0) return QString();
    const int listed = start + 3;

    // The bracket or space after the extension prevents partial hits: "htm" does not match
    // "*.html".
    const QRegularExpression leading(QStringLiteral("\\(\\*\\.") + ext + QStringLiteral("[\\)\\s]"),
                                     QRegularExpression::CaseInsensitiveOption);
    if (leading.match(first).hasMatch()) return filter;
    const QRegularExpression later(QStringLiteral(" \\*\\.") + ext + QStringLiteral("[\\)\\s]"),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = later.match(first);
    // With "Images (*.png *.jpg);;All (*.*)" and a.jpg, listed is 10 and the match starts at 13,
    // so the first group becomes "Images (*.jpg *.png)"; stepping back one from the match's end
    // keeps the bracket. For a.gif nothing is found and gif is simply put in front.
    QString moved = first.left(listed) + ext + QStringLiteral(" *.");
    if (found.hasMatch() && found.capturedStart() > listed) {
        moved +=
            first.mid(listed, found.capturedStart() - listed) + first.mid(found.capturedEnd() - 1);
    } else {
        moved += first.mid(listed);
    }
    groups.front() = moved;
    return groups.join(kGroupSeparator);
}

QString documentSaveName(const QString &name, const QString &mime) {
    if (!name.isEmpty()) return name;
    const QStringList patterns = mimeTypeForName(mime).globPatterns();
    // "*.pdf" gives ".pdf", whose leading dot makes saveFileName generate a name.
    return patterns.isEmpty() ? QStringLiteral(".unknown")
                              : QString(patterns.front()).remove(QLatin1Char('*'));
}

QString documentSaveFilter(const QString &mime) {
    const MimeType type = mimeTypeForName(mime);
    if (type.globPatterns().isEmpty()) return QString();
    return type.filterString() + QStringLiteral(";;") + cFileFilterAll();
}

QString saveFileName(const QString &title, const QString &filter, const QString &prefix,
                     QString name, bool savingAs, const QDir &dir) {
    name = cleanReceivedFileName(name);
    if (cAskDownloadPath() || savingAs) return askForName(title, filter, prefix, name, dir);

    QString folder = downloadFolderFor(cDownloadPath(), psDownloadPath());
    // Gives the check of the first character below something to read, and sends a nameless file
    // down the generated-name road.
    if (name.isEmpty()) name = QStringLiteral(".unknown");
    if (name.at(0) == QLatin1Char('.')) {
        QDir().mkpath(folder);
        return filedialogDefaultName(prefix, name, folder);
    }
    if (hasFolder(dir)) folder = dir.absolutePath() + QLatin1Char('/');

    // Only the last dot splits the name: a taken "report.tar.gz" is followed by "report.tar
    // (2).gz", then "report.tar (3).gz". The folder is joined without a separator, so a configured
    // one must bring its trailing slash.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    QString candidate = folder + base + ext;
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = folder + base + QStringLiteral(" (%1)").arg(n) + ext;
    }
    QDir().mkpath(folder);
    return candidate;
}

} // namespace App
