#pragma once

// The desktop's applications as the XDG rules describe them: desktop entries in the
// "applications" folders of the XDG data folders (XDG_DATA_HOME first, then XDG_DATA_DIRS), the
// defaults and associations of the mimeapps.list files (the user's configuration first), and
// the MIME types of files. An application is one desktop entry: its identifier is the
// desktop-file id (its path under an applications folder with "/" turned into "-"), its name
// the Name key, its location the entry's path. An id found in an earlier folder hides the same
// id further on. The Version key of an entry is the version of the entry format, not of the
// application: the application's version is read from "X-AppImage-Version", the key that
// packaged applications carry; most entries have none.
//
// Starting an application parses its Exec line by the Desktop Entry rules and passes the file
// as one argument, never through a shell. User-interface thread only (no shared state).

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace DesktopApps {

struct DesktopApp {
    QString id;            // desktop-file id, "org.example.Editor.desktop"
    QString name;          // Name
    QString version;       // X-AppImage-Version; empty when the entry has none
    QString path;          // the entry's file
    QString exec;          // Exec, with the string escapes resolved
    QString icon;          // Icon: a theme name or an absolute path
    QString tryExec;       // TryExec: the program that must be installed for the entry to count
    bool terminal = false; // Terminal=true: the program runs in a terminal window
    QStringList mimeTypes;
};

// The applications folders, most important first; only those that exist.
QStringList applicationFolders();
// The desktop-file id of an entry's path: relative to the first applications folder that
// holds it, else the file name.
QString desktopId(const QString &entryPath);

// Reads one entry: none when it cannot be read, is not an application, is hidden, or has no
// Name or no Exec.
std::optional<DesktopApp> readEntry(const QString &entryPath);
// The entry of an id, by the folders' order.
std::optional<DesktopApp> entryForId(const QString &id);

// The MIME type of a file (by name, then content), and the types its name's extension is
// registered for (the file's own type when the name matches none).
QString mimeTypeOfFile(const QString &path);
QStringList mimeTypesForFileName(const QString &path);

// The terminal emulator that a program needing a terminal runs in, as the start of its
// command line: Debian's x-terminal-emulator (the one the desktop chose), else xterm, each
// with "-e", after which the program and its arguments follow. None when neither is installed.
std::optional<QStringList> terminalCommand();

// Whether the entry can open a file here: its program (and its TryExec) is installed and,
// when it needs a terminal, a terminal emulator is (a terminal program started without one
// opens nothing a person sees).
bool canOpenFiles(const DesktopApp &app);

// The default application of a file's type (or of a type it inherits); none when no
// mimeapps.list names an installed one that can open files.
std::optional<DesktopApp> defaultApplicationForFile(const QString &path);
// Every application registered to open the file, in the platform's order: associations
// added in mimeapps.list, then entries listing the type in the folders' order, then those
// listing a type it inherits; removed associations and entries that cannot open files
// (canOpenFiles) left out.
QVector<DesktopApp> applicationsForFile(const QString &path);

// The command line that starts `app` with `file`: program first. None when the Exec line is
// malformed. %f %F %u %U give the file's path as one argument (a line without any of them
// gets it appended), %c the name, %k the entry's path, %i the icon, %% a percent sign.
std::optional<QStringList> execArguments(const DesktopApp &app, const QString &file);
// Starts `app` detached with the file, in the terminal emulator when it needs a terminal;
// false when its Exec line is malformed, a terminal it needs is missing or it could not start.
bool launch(const DesktopApp &app, const QString &file);

// The application's icon, or a null icon.
QIcon iconOf(const DesktopApp &app);

// Whether opening the file with its default handler could run it: the executable bit, or a
// MIME type (of any type its name may be, or of its content, in the shared MIME database)
// that is or inherits from a program, script, desktop-entry or installer type.
bool runsAsProgram(const QString &path);

} // namespace DesktopApps
