#include "ui/widgets/filedialog.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "storage/localstorage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

FileDialogBackend *gBackend = nullptr;
FileDialogParent *gParent = nullptr;

FileDialogBackend &backend() {
    static ToolkitFileDialogBackend toolkit;
    return gBackend ? *gBackend : toolkit;
}

// The folder an answer lies in (for a chosen folder, its parent), or empty.
QString folderOf(const QString &answer) {
    const QString clean = QDir::cleanPath(answer);
    if (clean.isEmpty()) return QString();
    return QFileInfo(clean).absoluteDir().absolutePath();
}

} // namespace

FileDialogBackend::~FileDialogBackend() = default;

void FileDialogBackend::writeUserSettings() { Local::writeUserSettings(); }

QStringList ToolkitFileDialogBackend::getOpenFileNames(QWidget *parent, const QString &caption,
                                                       const QString &dir, const QString &filter) {
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString ToolkitFileDialogBackend::getOpenFileName(QWidget *parent, const QString &caption,
                                                  const QString &dir, const QString &filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString ToolkitFileDialogBackend::getSaveFileName(QWidget *parent, const QString &caption,
                                                  const QString &dir, const QString &filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString ToolkitFileDialogBackend::getExistingDirectory(QWidget *parent, const QString &caption,
                                                       const QString &dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

FileDialogBackend *fileDialogBackend() { return &backend(); }

FileDialogBackend *setFileDialogBackend(FileDialogBackend *backend) {
    FileDialogBackend *before = gBackend;
    gBackend = backend;
    return before;
}

FileDialogParent::~FileDialogParent() = default;

FileDialogParent *setFileDialogParent(FileDialogParent *parent) {
    FileDialogParent *before = gParent;
    gParent = parent;
    return before;
}

void filedialogInit() {
    if (cDialogLastPath().isEmpty()) {
        cSetDialogLastPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    }
}

bool _filedialogGetFiles(QStringList &files, QByteArray &fileContent, const QString &caption,
                         const QString &filter, int mode, QString initialPath, QWidget *parent) {
    if (!parent && gParent) parent = gParent->filedialogParent();
    filedialogInit();
    fileContent.clear();
    if (initialPath.isEmpty() || !initialPath.startsWith(QLatin1Char('/'))) {
        initialPath = cDialogLastPath() + QLatin1Char('/') + initialPath;
    }

    FileDialogBackend &dialogs = backend();
    QString folder;
    bool result = false;
    if (mode > 0) {
        files = dialogs.getOpenFileNames(parent, caption, initialPath, filter);
        if (!files.isEmpty()) folder = folderOf(files.back());
        result = !files.isEmpty();
    } else {
        QString answer;
        if (mode == 0) {
            answer = dialogs.getOpenFileName(parent, caption, initialPath, filter);
        } else if (mode == -1) {
            answer = dialogs.getSaveFileName(parent, caption, initialPath, filter);
        } else {
            answer = dialogs.getExistingDirectory(parent, caption, QString());
        }
        if (answer.isEmpty()) {
            files = QStringList();
            return false;
        }
        folder = folderOf(answer);
        files = QStringList(answer);
        result = true;
    }
    if (!folder.isEmpty() && folder != cDialogLastPath()) {
        cSetDialogLastPath(folder);
        dialogs.writeUserSettings();
    }
    return result;
}

namespace {

bool oneAnswer(QString &out, const QString &caption, const QString &filter, int mode,
               const QString &initialPath, QWidget *parent, QByteArray &content) {
    QStringList files;
    const bool result =
        _filedialogGetFiles(files, content, caption, filter, mode, initialPath, parent);
    out = files.isEmpty() ? QString() : files.front();
    return result;
}

} // namespace

bool filedialogGetOpenFiles(QStringList &files, QByteArray &fileContent, const QString &caption,
                            const QString &filter) {
    return _filedialogGetFiles(files, fileContent, caption, filter, 1, QString());
}

bool filedialogGetOpenFile(QString &file, QByteArray &fileContent, const QString &caption,
                           const QString &filter, QWidget *parent) {
    return oneAnswer(file, caption, filter, 0, QString(), parent, fileContent);
}

bool filedialogGetSaveFile(QString &file, const QString &caption, const QString &filter,
                           const QString &suggestedName, QWidget *parent) {
    QByteArray discarded;
    return oneAnswer(file, caption, filter, -1, suggestedName, parent, discarded);
}

bool filedialogGetDir(QString &dir, const QString &caption) {
    QByteArray discarded;
    return oneAnswer(dir, caption, QString(), -2, QString(), nullptr, discarded);
}

bool filedialogGetDirToChoose(QString &dir, const QString &caption) {
    QByteArray discarded;
    return oneAnswer(dir, caption, QString(), -3, QString(), nullptr, discarded);
}

QString filedialogDefaultName(const QString &prefix, const QString &extension, const QString &path,
                              bool nameOnly) {
    filedialogInit();
    const time_t now = time_t(unixtime());
    tm local = {};
    if (!mylocaltime(&local, &now)) {
        LOG_W(QString("App Warning: local time unknown for a default file name"));
    }
    const QLatin1Char zero('0');
    const QString base = prefix + QString("_%1-%2-%3_%4-%5-%6")
                                      .arg(local.tm_year + 1900)
                                      .arg(local.tm_mon + 1, 2, 10, zero)
                                      .arg(local.tm_mday, 2, 10, zero)
                                      .arg(local.tm_hour, 2, 10, zero)
                                      .arg(local.tm_min, 2, 10, zero)
                                      .arg(local.tm_sec, 2, 10, zero);
    if (nameOnly) return base + extension;

    const QString folder = QDir(path.isEmpty() ? cDialogLastPath() : path).absolutePath();
    QString candidate = folder + QLatin1Char('/') + base + extension;
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = folder + QLatin1Char('/') + base + QString(" (%1)").arg(n) + extension;
    }
    return candidate;
}
