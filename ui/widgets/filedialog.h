#pragma once

// The road through which every feature asks the user for files and folders. Around the
// toolkit's dialogs it keeps a remembered last folder (stored in the user settings) that every
// dialog starts in, picks the parent window when the caller gives none, and makes default file
// names stamped with the local date and time, numbered so that they never name an existing
// file. All functions return true when the user chose something; a cancelled dialog gives
// false, empty out-arguments and an unchanged remembered folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

// The dialogs themselves and the settings write, replaceable so that tests can script the
// user's answers.
class FileDialogBackend {
public:
    virtual ~FileDialogBackend();

    virtual QStringList getOpenFileNames(QWidget *parent, const QString &caption,
                                         const QString &dir, const QString &filter) = 0;
    virtual QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter) = 0;
    virtual QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter) = 0;
    virtual QString getExistingDirectory(QWidget *parent, const QString &caption,
                                         const QString &dir) = 0;
    // Writes the user settings, which hold the remembered folder.
    virtual void writeUserSettings();
};

// The toolkit's own dialogs with no options (the system asks before a file is replaced).
class ToolkitFileDialogBackend : public FileDialogBackend {
public:
    QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &dir) override;
};

// The back end in use: the toolkit's unless another is set. The setter returns the one set
// before (null for the toolkit's); null restores the toolkit's.
FileDialogBackend *fileDialogBackend();
FileDialogBackend *setFileDialogBackend(FileDialogBackend *backend);

// The main window's choice of parent for dialogs asked without one (the media viewer while it
// shows, else the main window). Unset while there is no main window: dialogs then have none.
class FileDialogParent {
public:
    virtual ~FileDialogParent();
    virtual QWidget *filedialogParent() = 0;
};
FileDialogParent *setFileDialogParent(FileDialogParent *parent);

// Remembers the user's download folder when no folder is remembered yet (no settings write).
void filedialogInit();

// The road behind every dialog. mode: positive, several files; 0, one file; -1, a file to save
// under; below -1, an existing folder. A relative initialPath is taken inside the remembered
// folder. fileContent is always returned empty.
bool _filedialogGetFiles(QStringList &files, QByteArray &fileContent, const QString &caption,
                         const QString &filter, int mode, QString initialPath,
                         QWidget *parent = nullptr);

bool filedialogGetOpenFiles(QStringList &files, QByteArray &fileContent, const QString &caption,
                            const QString &filter);
bool filedialogGetOpenFile(QString &file, QByteArray &fileContent, const QString &caption,
                           const QString &filter, QWidget *parent = nullptr);
bool filedialogGetSaveFile(QString &file, const QString &caption, const QString &filter,
                           const QString &suggestedName, QWidget *parent = nullptr);
bool filedialogGetDir(QString &dir, const QString &caption);
bool filedialogGetDirToChoose(QString &dir, const QString &caption);

// prefix + "_yyyy-MM-dd_hh-mm-ss" (local time) + extension (with its dot). With nameOnly the
// bare name; otherwise a full path in `path` (empty: the remembered folder) that names no
// existing file or folder, " (2)", " (3)", ... inserted before the extension as needed.
QString filedialogDefaultName(const QString &prefix, const QString &extension,
                              const QString &path = QString(), bool nameOnly = false);
