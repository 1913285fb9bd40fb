/*
 * Finds the desktop entries that can open a file and starts one of them. The file's MIME type is
 * widened to a chain of inherited types, each looked up in the mimeapps.list files and, for the
 * full list, in the entries' own MimeType keys; candidates must pass canOpenFiles. Both kinds of
 * file are read by readGroups, which leaves values raw. canOpenFiles and launch both split the
 * Exec line with execArguments, so they agree on which program is meant. Entries and lists are
 * read afresh on each call, so changes on disk show at once and no call has to come first.
 */
#include "app/DesktopApps.h"

#include "platform/platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace DesktopApps {
namespace {

// The groups of one desktop entry or mimeapps.list file: group → key → raw value.
using Groups = QMap<QString, QMap<QString, QString>>;

// A file that cannot be opened gives an empty map, just like an empty file, so callers can pass
// paths that may not exist. A translated key such as Name[de] is stored under that whole text, so
// looking up Name gives the untranslated value.
Groups readGroups(const QString &path) {
    Groups result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return result;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // Only the first equals sign splits: Exec=app --x=1 gives the key Exec and the value app
        // --x=1. Lines without a key, and lines before the first group header, are dropped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || group.isEmpty()) continue;
        const QString key = line.left(eq).trimmed();
        // The first value of a key counts, as the format says keys are unique.
        if (!result[group].contains(key)) result[group].insert(key, line.mid(eq + 1).trimmed());
    }
    return result;
}

// The escapes of a string value: \s \n \t \r \\.
QString unescapeValue(const QString &raw) {
    // Both characters of an escape are consumed together, so the second backslash of a pair never
    // starts another escape: backslash, backslash, n becomes a backslash and an n, not a line
    // break. A lone backslash at the end is kept.
    QString out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw[++i];
        switch (next.toLatin1()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            // Kept for the list and Exec rules that read their own escapes.
            out += QLatin1Char('\\');
            // For example, \$ passes through unchanged and becomes $ in execArguments when it
            // stands inside quotes.
            out += next;
        }
    }
    return out;
}

// A list value: ";"-separated, "\;" a semicolon inside an item.
QStringList listValue(const QString &raw) {
    // Splits first and unescapes each item afterwards: text/plain;a\;b; gives text/plain and a;b.
    // Blank items are dropped, so the usual closing semicolon adds none.
    QStringList items;
    QString current;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size() && raw[i + 1] == QLatin1Char(';')) {
            current += QLatin1Char(';');
            ++i;
        } else if (raw[i] == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty()) items << unescapeValue(current.trimmed());
            current.clear();
        } else {
            current += raw[i];
        }
    }
    if (!current.trimmed().isEmpty()) items << unescapeValue(current.trimmed());
    return items;
}

// The fallback replaces only an unset or empty variable. A variable that holds nothing but
// relative paths gives an empty list, because relative items are skipped.
QStringList pathList(const char *variable, const QString &fallback) {
    QString value = QString::fromLocal8Bit(qgetenv(variable));
    if (value.isEmpty()) value = fallback;
    QStringList result;
    for (const QString &item : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // cleanPath removes a trailing slash, so the same folder written both ways is recognised
        // as a duplicate in applicationFolders and the prefix test in desktopId works.
        if (QDir::isAbsolutePath(item)) result << QDir::cleanPath(item);
    }
    return result;
}

// The data folders, the user's first.
QStringList dataFolders() {
    QStringList result;
    const QString home = psXdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    // An empty folder must stay out: with "/applications" appended it would name a folder at the
    // root of the file system.
    if (!home.isEmpty()) result << home;
    result << pathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    return result;
}

// The mimeapps.list files by the XDG order, the user's configuration first.
QStringList mimeAppsLists() {
    // The order decides between lists: defaultApplicationForFile takes the first usable id, so the
    // user's choice for a type comes before the system's.
    QStringList result;
    const QString config = psXdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    if (!config.isEmpty()) result << config + QStringLiteral("/mimeapps.list");
    for (const QString &folder : pathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        result << folder + QStringLiteral("/mimeapps.list");
    for (const QString &folder : dataFolders())
        result << folder + QStringLiteral("/applications/mimeapps.list");
    return result;
}

// The ids a group of the mimeapps.list files gives a type, file by file.
QStringList associations(const QString &group, const QString &type) {
    // An id named in several files is returned several times; callers either stop at the first
    // usable one or filter repeats. A list without the group or the type adds nothing.
    QStringList ids;
    for (const QString &list : mimeAppsLists()) {
        const Groups groups = readGroups(list);
        ids << listValue(groups.value(group).value(type));
    }
    return ids;
}

// The file's type and the types it inherits, without the catch-all of every file.
QStringList typeChain(const QString &path) {
    // The file's own type comes first, so callers walking the chain in order prefer an exact match
    // to an inherited one. The catch-all is dropped only as an ancestor, where it would bring its
    // applications to nearly every file; it stays when it is the file's own type.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid()) return {};
    QStringList chain{type.name()};
    for (const QString &parent : type.allAncestors()) {
        if (parent != QLatin1String("application/octet-stream") && !chain.contains(parent))
            chain << parent;
    }
    return chain;
}

// Every application entry, by the folders' order, the first of each id.
QVector<DesktopApp> allApplications() {
    QVector<DesktopApp> result;
    QSet<QString> seen;
    for (const QString &folder : applicationFolders()) {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) files << it.next();
        // QDirIterator promises no order. Sorting keeps the result stable and settles two files
        // with one id: a-b.desktop sorts before a/b.desktop, so the plain name wins, as it does in
        // entryForId.
        files.sort();
        for (const QString &file : qAsConst(files)) {
            const QString id =
                QDir(folder).relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id)) continue;
            // Recorded before the entry is read, so an entry that readEntry refuses, such as one
            // marked Hidden in the user's folder, still hides the same id in later folders.
            seen.insert(id);
            if (std::optional<DesktopApp> app = readEntry(file)) {
                app->id = id;
                result.push_back(*app);
            }
        }
    }
    return result;
}

} // namespace

QStringList applicationFolders() {
    QStringList result;
    for (const QString &folder : dataFolders()) {
        const QString applications = folder + QStringLiteral("/applications");
        if (QFileInfo(applications).isDir() && !result.contains(applications))
            result << applications;
    }
    return result;
}

QString desktopId(const QString &entryPath) {
    const QString absolute = QFileInfo(entryPath).absoluteFilePath();
    for (const QString &folder : applicationFolders()) {
        // The slash belongs to the test, so a sibling folder whose name merely begins with
        // "applications" does not match. /usr/share/applications/sub/foo.desktop gives
        // sub-foo.desktop.
        if (absolute.startsWith(folder + QLatin1Char('/'))) {
            return absolute.mid(folder.size() + 1).replace(QLatin1Char('/'), QLatin1Char('-'));
        }
    }
    return QFileInfo(entryPath).fileName();
}

std::optional<DesktopApp> readEntry(const QString &entryPath) {
    const Groups groups = readGroups(entryPath);
    if (!groups.contains(QStringLiteral("Desktop Entry"))) return std::nullopt;
    const QMap<QString, QString> entry = groups.value(QStringLiteral("Desktop Entry"));
    // Type, Hidden and Terminal are compared exactly, so only the lower-case word true switches
    // the last two on. NoDisplay is not read: an entry kept out of menus can still open files.
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")) return std::nullopt;
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) return std::nullopt;
    DesktopApp app;
    app.path = QFileInfo(entryPath).absoluteFilePath();
    app.id = desktopId(entryPath);
    app.name = unescapeValue(entry.value(QStringLiteral("Name")));
    // Only the string escapes are resolved here. Quotes and field codes stay in the text for
    // execArguments, which must see them to split the line.
    app.exec = unescapeValue(entry.value(QStringLiteral("Exec")));
    app.icon = unescapeValue(entry.value(QStringLiteral("Icon")));
    app.version = unescapeValue(entry.value(QStringLiteral("X-AppImage-Version")));
    app.tryExec = unescapeValue(entry.value(QStringLiteral("TryExec")));
    app.terminal = entry.value(QStringLiteral("Terminal")) == QLatin1String("true");
    app.mimeTypes = listValue(entry.value(QStringLiteral("MimeType")));
    if (app.name.isEmpty() || app.exec.isEmpty()) return std::nullopt;
    return app;
}

std::optional<DesktopApp> entryForId(const QString &id) {
    // Ids carry "-" where the path has "/", so text with a slash cannot be an id.
    if (id.isEmpty() || id.contains(QLatin1Char('/'))) return std::nullopt;
    for (const QString &folder : applicationFolders()) {
        // "a-b.desktop" may be "a/b.desktop": try the plain name, then each "-" as a folder.
        QString relative = id;
        // Replaced dashes stay replaced: sub-my-app.desktop is tried as itself, then as
        // sub/my-app.desktop, then as sub/my/app.desktop, before the next folder gets its turn.
        for (int from = 0;;) {
            const QString path = folder + QLatin1Char('/') + relative;
            if (QFileInfo(path).isFile()) {
                // The first file found decides, even when readEntry refuses it. An entry marked
                // Hidden in the user's folder therefore gives none instead of falling through to
                // the system's entry.
                std::optional<DesktopApp> app = readEntry(path);
                if (app) app->id = id;
                return app;
            }
            const int dash = relative.indexOf(QLatin1Char('-'), from);
            if (dash < 0) break;
            relative[dash] = QLatin1Char('/');
            from = dash + 1;
        }
    }
    return std::nullopt;
}

QString mimeTypeOfFile(const QString &path) { return QMimeDatabase().mimeTypeForFile(path).name(); }

QStringList mimeTypesForFileName(const QString &path) {
    QStringList result;
    for (const QMimeType &type : QMimeDatabase().mimeTypesForFileName(QFileInfo(path).fileName()))
        result << type.name();
    if (result.isEmpty()) result << mimeTypeOfFile(path);
    return result;
}

std::optional<DesktopApp> defaultApplicationForFile(const QString &path) {
    // Types are the outer loop, so a system default for the exact type comes before a user default
    // for an inherited one. An id that is not installed or cannot open files is passed over and
    // the search goes on.
    for (const QString &type : typeChain(path)) {
        for (const QString &id : associations(QStringLiteral("Default Applications"), type)) {
            std::optional<DesktopApp> app = entryForId(id);
            if (app && canOpenFiles(*app)) return app;
        }
    }
    return std::nullopt;
}

QVector<DesktopApp> applicationsForFile(const QString &path) {
    const QStringList chain = typeChain(path);
    // The removed ids must be complete before the first call of add, which checks them for both
    // added associations and listed types.
    QSet<QString> removed, seen;
    for (const QString &type : chain) {
        for (const QString &id : associations(QStringLiteral("Removed Associations"), type))
            removed.insert(id);
    }
    QVector<DesktopApp> result;
    const auto add = [&](const DesktopApp &app) {
        // An application reached in several ways, say by an added association and by its own
        // MimeType key, appears once, at its earliest place.
        if (removed.contains(app.id) || seen.contains(app.id) || !canOpenFiles(app)) return;
        seen.insert(app.id);
        result.push_back(app);
    };
    // Read once ahead of the loop, since this walks every applications folder and parses each
    // entry.
    const QVector<DesktopApp> all = allApplications();
    for (const QString &type : chain) {
        for (const QString &id : associations(QStringLiteral("Added Associations"), type)) {
            if (std::optional<DesktopApp> app = entryForId(id)) add(*app);
        }
        for (const DesktopApp &app : all) {
            if (app.mimeTypes.contains(type)) add(app);
        }
    }
    return result;
}

// Walks the line once. started tells whether an argument has begun, which is not the same as
// current being non-empty: a pair of quotes alone gives an empty argument, while extra spaces give
// none. With the file /a/b c.txt, the line editor --title="My File" %f gives three arguments:
// editor, --title=My File and /a/b c.txt.
std::optional<QStringList> execArguments(const DesktopApp &app, const QString &file) {
    QStringList parts;
    QString current;
    bool inQuotes = false, started = false, fileGiven = false;
    const QString &exec = app.exec;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        const bool more = i + 1 < exec.size();
        if (inQuotes) {
            // Inside quotes a backslash escapes only the quote, backtick, dollar sign and
            // backslash; before another character it is ordinary text. Of the field codes only %%
            // is read here, so a quoted %f stays as written and does not count as giving the file.
            if (c == QLatin1Char('\\') && more && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('%') && more && exec[i + 1] == QLatin1Char('%')) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c.isSpace()) {
            if (started) parts << current;
            current.clear();
            started = false;
        } else if (c == QLatin1Char('"')) {
            // Quotes may open in the middle of an argument without splitting it: a"b c"d is the
            // single argument ab cd.
            inQuotes = started = true;
        } else if (c == QLatin1Char('\\') && more) {
            current += exec[++i];
            started = true;
        } else if (c == QLatin1Char('%')) {
            if (!more) return std::nullopt;
            const char code = exec[++i].toLatin1();
            switch (code) {
            case '%':
                current += QLatin1Char('%');
                started = true;
                break;
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                // The path goes in after the line has been taken apart, so spaces or quotes in it
                // cannot split the argument.
                current += file;
                started = fileGiven = true;
                break;
            case 'c':
                current += app.name;
                started = true;
                break;
            case 'k':
                current += app.path;
                started = true;
                break;
            case 'i':
                // This code produces two arguments, --icon and the icon's name, so it is expanded
                // only where a new argument begins. An entry without an icon adds neither.
                if (!app.icon.isEmpty() && !started) {
                    parts << QStringLiteral("--icon");
                    current = app.icon;
                    started = true;
                }
                break;
            // started is left alone, so a %m standing by itself leaves no empty argument behind.
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm': break; // deprecated: removed
            default: return std::nullopt;
            }
        } else {
            current += c;
            started = true;
        }
    }
    // A quote left open makes the line malformed. The check below also refuses an empty first
    // argument, because callers take that one as the program.
    if (inQuotes) return std::nullopt;
    if (started) parts << current;
    if (parts.isEmpty() || parts.first().isEmpty()) return std::nullopt;
    if (!fileGiven) parts << file;
    return parts;
}

namespace {

// Gives the path of a runnable program, or an empty string when there is none. An absolute path
// must be an executable regular file; a bare name is searched for in PATH.
QString installedProgram(const QString &program) {
    if (program.isEmpty()) return QString();
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

std::optional<QStringList> terminalCommand() {
    for (const char *name : {"x-terminal-emulator", "xterm"}) {
        const QString program = installedProgram(QString::fromLatin1(name));
        if (!program.isEmpty()) return QStringList{program, QStringLiteral("-e")};
    }
    return std::nullopt;
}

bool canOpenFiles(const DesktopApp &app) {
    if (app.terminal && !terminalCommand()) return false;
    if (!app.tryExec.isEmpty() && installedProgram(app.tryExec).isEmpty()) return false;
    // The slash only fills the file's place, since just the program is examined. An Exec line of
    // %f alone would name "/" as its program, which is a folder and so fails the test.
    const std::optional<QStringList> arguments = execArguments(app, QStringLiteral("/"));
    return arguments && !arguments->isEmpty() && !installedProgram(arguments->first()).isEmpty();
}

bool launch(const DesktopApp &app, const QString &file) {
    std::optional<QStringList> arguments = execArguments(app, file);
    if (!arguments) return false;
    QString program = arguments->takeFirst();
    // The program is looked up before a terminal is involved: the terminal itself could start
    // without it, and the launch would then seem to have worked.
    if (!QDir::isAbsolutePath(program)) program = QStandardPaths::findExecutable(program);
    if (program.isEmpty()) return false;
    if (app.terminal) {
        // The terminal runs the program with its arguments as given, never through a shell.
        std::optional<QStringList> terminal = terminalCommand();
        if (!terminal) return false;
        // For vi with /a.txt, the arguments become vi's full path and /a.txt; the terminal's path
        // then becomes the program, and its -e goes in front of them.
        arguments->prepend(program);
        program = terminal->takeFirst();
        *arguments = *terminal + *arguments;
    }
    return psLaunchDetached(program, *arguments);
}

QIcon iconOf(const DesktopApp &app) {
    if (app.icon.isEmpty()) return QIcon();
    if (QDir::isAbsolutePath(app.icon)) return QIcon(app.icon);
    // A name the icon theme does not have gives a null icon.
    return QIcon::fromTheme(app.icon);
}

bool runsAsProgram(const QString &path) {
    const QFileInfo info(path);
    // isFile is needed because folders normally carry the executable bit too, which there means
    // that they can be entered.
    if (info.isFile() && info.isExecutable()) return true;
    // The families of the shared MIME database whose members a default handler may run: a
    // type counts when it is one of these or inherits from one (the database makes most
    // scripts, JavaScript and AppImages children of the executable type).
    static const char *const kRunnableFamilies[] = {
        // programs and libraries
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-pie-executable",
        "application/x-ms-dos-executable",
        "application/x-ms-ne-executable",
        "application/x-msdownload",
        // scripts
        "application/x-shellscript",
        "application/ecmascript",
        "text/x-python",
        "application/x-perl",
        "application/x-ruby",
        "application/x-ms-shortcut",
        // desktop entries
        "application/x-desktop",
        // installers and packages
        "application/x-msi",
        "application/vnd.debian.binary-package",
        "application/x-rpm",
        "application/vnd.flatpak",
        "application/vnd.flatpak.ref",
        "application/vnd.flatpak.repo",
        "application/vnd.snap",
        "application/vnd.appimage",
        "application/x-java-archive",
        "application/x-java-jnlp-file",
        "application/x-xpinstall",
    };
    static const QMimeDatabase db;
    // Every type the name could be (a pattern may fit several) and the type of the content:
    // a script or program under another extension is still one.
    QList<QMimeType> types = db.mimeTypesForFileName(info.fileName());
    // Name and content are asked separately because they can disagree: a shell script saved as
    // notes.txt is text/plain by name and application/x-shellscript by content, and the second
    // must count.
    types << db.mimeTypeForFile(path, QMimeDatabase::MatchExtension)
          << db.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    for (const QMimeType &type : qAsConst(types)) {
        if (!type.isValid()) continue;
        for (const char *family : kRunnableFamilies) {
            // inherits is also true for the type itself, so the families need no separate
            // comparison, and one match among the types is enough.
            if (type.inherits(QLatin1String(family))) return true;
        }
    }
    return false;
}

} // namespace DesktopApps
