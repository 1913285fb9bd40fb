/*
 * Answers the program's questions to a Linux desktop: where it lives and keeps its data, which
 * locale it runs in, who is at the other end of a local socket, and how to start, await or
 * register programs. Failure comes back as an empty string, false or an empty optional. Log lines
 * pass through psLog, which buffers them until psSetLogWriter installs a writer. The helper
 * application is looked for below the bundle path, so psSetMainBundlePath has to run before
 * psCheckWebbroswer or objc_execWebBroswer. Link registration takes its folders from xdgFolder and
 * replaces files through writeWhole.
 */
#include "platform/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PsLogWriter logWriter = nullptr;
PsLocaleSource localeSource = nullptr;
QString mainBundlePath;

// Lines written before a writer was installed, kept for the log once it is open.
QMutex initLogsMutex;
QStringList initLogs;
// The earliest lines are the ones kept: with 100 stored, the next one is dropped, so the buffer
// stays bounded even if no writer is ever installed.
constexpr int kInitLogsKept = 100;

// The lock covers the buffer alone. A writer is called without it, so it may itself call
// psInitLogs or psClearInitLogs without a deadlock.
void psLog(const QString &line) {
    if (logWriter) {
        logWriter(line);
        return;
    }
    QMutexLocker lock(&initLogsMutex);
    if (initLogs.size() < kInitLogsKept) initLogs.push_back(line);
}

// The absolute, cleaned folder of the executable, or empty.
QString executableFolder(int argc, char **argv) {
    if (argc <= 0 || !argv || !argv[0] || !argv[0][0]) return QString();
    QString path = QFile::decodeName(argv[0]);
    // A bare name such as "app" is searched for on PATH, unless the current folder has a file of
    // that name. A name with a slash is taken relative to the current folder, so this has to run
    // before the program changes its working folder.
    if (!path.contains(QLatin1Char('/')) && !QFileInfo(path).isFile()) {
        path = QStandardPaths::findExecutable(path);
        if (path.isEmpty()) return QString();
    }
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    // absolutePath() does not follow symbolic links: for a program started through the link
    // /usr/bin/app the result is /usr/bin, not the folder of the link's target.
    return QDir::cleanPath(info.absolutePath());
}

// An installed source replaces the system's locale entirely; its answer is not merged with the
// system's.
PsLocale currentLocale() {
    return localeSource ? localeSource() : psLocaleFromName(QLocale::system().name());
}

// With a home of /home/u and a fallback of ".config", an unset variable gives /home/u/.config, and
// so does the relative value "conf". The result is empty when the home folder is not absolute
// either, so callers have to test for that before appending to it.
QString xdgFolder(const char *variable, const QString &fallback) {
    // A relative XDG value is invalid and ignored, as the XDG base directory rules say.
    QString base = QString::fromLocal8Bit(qgetenv(variable));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) return QString();
        base = home + QLatin1Char('/') + fallback;
    }
    return QDir::cleanPath(base);
}

// The Exec value of a desktop entry that runs `program` with one link argument: the path
// quoted by the entry format's rules (quote, backquote, dollar and backslash escaped inside
// quotes, "%" doubled), then the string-value escaping of backslashes.
QString desktopExec(const QString &program) {
    // Two rounds of escaping add up: a$b becomes a\$b inside the quotes and a\\$b in the file, and
    // one backslash in the path ends up as four. The "--" ends the options, so that the link put
    // in for %u is not read as one.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    QString value = QLatin1Char('"') + quoted + QStringLiteral("\" -- %u");
    // Has to come last, since it must also double the backslashes that the loop above added.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return value;
}

// Writes `key`=`value` into the [Default Applications] group of a mimeapps.list, keeping
// every other line as it stands.
QByteArray withDefaultApplication(const QByteArray &existing, const QByteArray &key,
                                  const QByteArray &value) {
    const QByteArray group = "[Default Applications]";
    QList<QByteArray> lines = existing.split('\n');
    // A final newline makes split() return an empty last element. Left in, it would add one more
    // blank line at each rewrite, because the return below appends a newline of its own. Empty
    // input also ends up as no lines here.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    int groupAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == group) groupAt = i;
    }
    const QByteArray entry = key + '=' + value;
    if (groupAt < 0) {
        lines << group << entry;
    } else {
        int i = groupAt + 1;
        bool replaced = false;
        // The search stops at the next "[" header, so the same key in another group is left alone.
        // Each match within the group is replaced, so duplicates cannot keep an older value.
        for (; i < lines.size() && !lines[i].trimmed().startsWith('['); ++i) {
            const QByteArray line = lines[i].trimmed();
            // The "=" must follow the key, apart from blanks: for the key "a/b" the line "a/b = x"
            // matches, while "a/bc=x" leaves "c=x" and does not.
            if (line.startsWith(key) && line.mid(key.size()).trimmed().startsWith('=')) {
                lines[i] = entry;
                replaced = true;
            }
        }
        if (!replaced) lines.insert(groupAt + 1, entry);
    }
    return lines.join('\n') + '\n';
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit(), so a full
// disk or a failed write leaves the old file whole instead of half overwritten.
bool writeWhole(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

// Does not pass on what was buffered: the caller fetches that with psInitLogs and then drops it
// with psClearInitLogs. A null writer makes psLog buffer again.
void psSetLogWriter(PsLogWriter writer) { logWriter = writer; }

QStringList psInitLogs() {
    QMutexLocker lock(&initLogsMutex);
    return initLogs;
}

void psClearInitLogs() {
    QMutexLocker lock(&initLogsMutex);
    initLogs.clear();
}

// Ends in a slash, so file names can be appended directly; an empty result means no folder was
// found. Nothing is created here.
QString psAppDataPath() {
    const QString base = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    return base.isEmpty() ? QString() : base + QStringLiteral("/Tessaly/");
}

QString psDownloadPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return base.isEmpty() ? QString() : QDir::cleanPath(base) + QStringLiteral("/Tessaly/");
}

// Climbs out of a bundle layout: for /opt/App.app/Contents/MacOS the three steps up give "/opt/",
// the folder that holds the bundle. The test on the slash keeps the root folder from becoming
// "//".
QString psCurrentExeDirectory(int argc, char **argv) {
    const QString folder = executableFolder(argc, argv);
    if (folder.isEmpty()) return QString();
    const QString parent = QDir::cleanPath(folder + QStringLiteral("/../../.."));
    return parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
}

// Two steps up instead of three give the bundle itself: /opt/App.app/Contents/MacOS yields
// "App.app".
QString psCurrentExeName(int argc, char **argv) {
    const QString folder = executableFolder(argc, argv);
    if (folder.isEmpty()) return QString();
    return QFileInfo(QDir::cleanPath(folder + QStringLiteral("/../.."))).fileName();
}

QString psMainBundlePath() { return mainBundlePath; }

void psSetMainBundlePath(const QString &path) {
    mainBundlePath = path;
    // Users of the path append "/Contents/...", so trailing slashes go: "/a/b//" becomes "/a/b".
    // The size test leaves a lone "/" as it is.
    while (mainBundlePath.size() > 1 && mainBundlePath.endsWith(QLatin1Char('/'))) {
        mainBundlePath.chop(1);
    }
}

// "pt_BR" splits into the language "pt" and the country "BR"; "de" has no country and leaves it
// empty. Defaults are not filled in here but by psCurrentCountry and psCurrentLanguage.
PsLocale psLocaleFromName(const QString &name) {
    PsLocale result;
    // A machine set to the C locale (LANG=C.UTF-8, as containers and servers are) asked for
    // no translation; taking it as a locale without a language would pick DefaultLanguage.
    if (name == QLatin1String("C") || name == QLatin1String("POSIX")) {
        result.language = QStringLiteral("en");
        return result;
    }
    const int split = name.indexOf(QLatin1Char('_'));
    result.language = split < 0 ? name : name.left(split);
    if (split >= 0) result.country = name.mid(split + 1);
    return result;
}

void psSetLocaleSource(PsLocaleSource source) { localeSource = source; }

QString psCurrentCountry() {
    const QString country = currentLocale().country;
    psLog(QStringLiteral("objc_currentCountry: %1").arg(country));
    return country.isEmpty() ? QString::fromLatin1(DefaultCountry) : country;
}

// The country is compared before the language is looked at, so a locale of DefaultCountry gets
// DefaultLanguage whatever language it names. The C locale has an empty country and therefore
// keeps its "en", although psCurrentCountry reports DefaultCountry for it.
QString psCurrentLanguage() {
    const PsLocale locale = currentLocale();
    // The locale's own country decides, not the defaulted one.
    if (locale.country == QLatin1String(DefaultCountry)) {
        return QString::fromLatin1(DefaultLanguage);
    }
    psLog(QStringLiteral("objc_currentLang: %1").arg(locale.language));
    return locale.language.isEmpty() ? QString::fromLatin1(DefaultLanguage) : locale.language;
}

// Tests presence only; whether the helper can be executed is found out by psLaunchDetached when
// objc_execWebBroswer starts it.
bool psCheckWebbroswer() {
    static const QStringList helpers{QStringLiteral("Lanternix.app")};
    if (mainBundlePath.isEmpty()) return false;
    const QString base = mainBundlePath + QStringLiteral("/Contents/WebBroswer/");
    for (const QString &name : helpers) {
        const QFileInfo info(base + name);
        if (!info.isDir() && !info.isFile()) return false;
    }
    return true;
}

bool objc_execWebBroswer() {
    if (mainBundlePath.isEmpty()) {
        psLog(QStringLiteral("Could not get bundle path!!"));
        return false;
    }
    const QString program =
        mainBundlePath +
        QStringLiteral("/Contents/WebBroswer/Lanternix.app/Contents/MacOS/Lanternix");
    if (!psLaunchDetached(program, QStringList())) {
        psLog(QStringLiteral("Task not launched while executing %1").arg(program));
        return false;
    }
    return true;
}

void psExecWebbroswer() { (void)objc_execWebBroswer(); }

QString psServerPrefix() { return QStringLiteral("/tmp/"); }

// Clears a leftover socket so that its name can be bound again. Anything else under that name, a
// regular file or another user's socket for instance, stays and is logged.
void psCheckLocalSocket(const QString &name) {
    if (!psPathTaken(name)) return;
    if (!psIsOwnLocalSocket(name)) {
        psLog(QStringLiteral("Leaving %1 in place: not a socket of this user").arg(name));
        return;
    }
    ::unlink(QFile::encodeName(name).constData());
}

// lstat() looks at the name itself, so a symbolic link whose target is gone still counts as taken.
bool psPathTaken(const QString &path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A symbolic link to a socket is refused, since lstat() describes the link. The owner is compared
// with the effective user, the one that psCurrentUid reports too.
bool psIsOwnLocalSocket(const QString &path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// The kernel supplies the credentials, not the peer's messages. An empty optional stands for
// "unknown" and must not be turned into 0, which is the uid of root.
std::optional<uint> psLocalSocketPeerUid(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 ||
        ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return std::nullopt;
    }
    return uint(credentials.uid);
}

uint psCurrentUid() { return uint(::geteuid()); }

// Works like psLocalSocketPeerUid but also turns down a pid of 0, which the kernel gives for a
// peer that has no number in this process's pid namespace.
std::optional<qint64> psLocalSocketPeerPid(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 ||
        ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.pid <= 0) {
        return std::nullopt;
    }
    return qint64(credentials.pid);
}

namespace {

// Whether a process that has not ended (a zombie has) is `pid` or, with `group` above 0, in
// that process group: the system's table of processes, read once.
bool psProcessRuns(pid_t pid, pid_t group) {
    QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t each = pid_t(entry.toLongLong(&number));
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue; // ended meanwhile
        // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close < 0) continue;
        // After the last ")" and its blank, "42 (a b) S 1 40 ..." splits into "S", "1", "40", so
        // index 0 is the state and index 2 the process group. Searching for the first ")" would
        // break on a name that contains one.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3 || fields.at(0) == "Z") continue;
        if (each == pid || (group > 0 && pid_t(fields.at(2).toLongLong()) == group)) return true;
    }
    return false;
}

} // namespace

// Blocks the calling thread and looks again every 20 ms. True means that the process and its group
// have ended, false that the time ran out; a timeout of 0 looks just once. A pid of 0 or below
// counts as ended.
bool psAwaitProcessEnd(qint64 pid, int timeoutMs) {
    if (pid <= 0) return true;
    // The group of a process that started detached holds what it started (a web engine's
    // processes, say); this process's own group is never waited for.
    const pid_t found = ::getpgid(pid_t(pid));
    // Read once before the loop, because getpgid() fails when the process is gone while others of
    // its group may still run. If it is gone already, the group is 0 and only the pid is looked
    // for.
    const pid_t group = found > 0 && found != ::getpgrp() ? found : 0;
    QElapsedTimer waited;
    waited.start();
    while (psProcessRuns(pid_t(pid), group)) {
        if (waited.elapsed() >= timeoutMs) return false;
        ::usleep(20 * 1000);
    }
    return true;
}

bool psLaunchDetached(const QString &program, const QStringList &arguments) {
    // QProcess runs the program itself (no shell) and reports an exec failure of the child.
    const QFileInfo info(program);
    // QFileInfo does not search PATH, so a bare command name is refused unless the current folder
    // has such a file; callers pass a full path, as psDesktopOpener returns it.
    if (!info.isFile() || !info.isExecutable()) return false;
    return QProcess::startDetached(program, arguments, QString());
}

// Tells `done` whether the program ran to a normal end with exit code 0. The answer comes later
// through the event loop, even for a program that is refused at once, so the calling thread needs
// a running loop and `done` is not entered from within this call.
void psLaunchReported(const QString &program, const QStringList &arguments,
                      std::function<void(bool)> done) {
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        QTimer::singleShot(0, [done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    // No parent: the object lives until the program ends, and nothing here kills it.
    auto *process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Shared because each of the two connections below holds its own copy of `finish`: emptying
    // the function through one has to be seen by the other.
    auto report = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto finish = [process, report](bool ok) {
        // A crash reports an error and then its end: only the first counts. A start that fails
        // at once reports from within start(): the answer waits for the event loop all the same.
        std::function<void(bool)> once = std::exchange(*report, nullptr);
        if (!once) return;
        QTimer::singleShot(0, process, [process, once, ok] {
            process->deleteLater();
            once(ok);
        });
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [finish](QProcess::ProcessError error) {
                         // Other errors are passed over here: a crash, for one, is followed by
                         // finished(), which reports it as a failure.
                         if (error == QProcess::FailedToStart) finish(false);
                     });
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     [finish](int code, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && code == 0);
                     });
    // Comes after the connections, or a failure reported from within start() would be missed.
    process->start(QIODevice::NotOpen);
}

QString psDesktopOpener() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

// A free target name takes a plain rename. An existing file is replaced through QSaveFile, with
// the source removed only after commit(), so a failure before that leaves both files as they were.
// False can also mean that the target was replaced but the source could not be removed.
bool objc_moveFile(const QString &from, const QString &to) {
    const QFileInfo target(to);
    // exists() follows links and is false for a link with a missing target, hence the second test:
    // the name is still occupied.
    if (!target.exists() && !target.isSymLink()) return QFile::rename(from, to);
    if (target.isDir() && !target.isSymLink()) {
        psLog(QStringLiteral("Could not move %1 over the folder %2").arg(from, to));
        return false;
    }
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    // The whole file is held in memory, which matters for large ones.
    const QByteArray data = source.readAll();
    const QFileDevice::Permissions permissions = source.permissions();
    if (source.error() != QFileDevice::NoError) return false;
    source.close();
    QSaveFile file(to);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The replacement keeps the source's mode, so an executable stays executable.
    if (file.write(data) != data.size() || !file.setPermissions(permissions)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    return QFile::remove(from);
}

// Because of lstat(), a symbolic link to a folder goes to the else branch and is removed as a
// link; the folder it points to keeps its contents.
void psDeleteDir(const QString &path) {
    if (path.isEmpty()) return;
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        QDir(path).removeRecursively();
    } else {
        QFile::remove(path);
    }
}

// Percent sequences are decoded on the way: "/a%20b" gives "/a b". An address that strict parsing
// turns down gives an empty string.
QString psConvertFileUrl(const QString &path) {
    const QUrl url(QStringLiteral("file://") + path, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) return QString();
    return url.toLocalFile();
}

bool objc_registerCustomScheme(const QString &programPath) {
    const QString data = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString config = xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    // The config folder is tested up front, though only psSetDefaultApplication uses it, so that
    // no desktop entry is written when it could not be made the default.
    if (data.isEmpty() || config.isEmpty() || programPath.isEmpty()) return false;
    const QString applications = data + QStringLiteral("/applications");
    const QByteArray entry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tessaly\n"
                             "Exec=" +
                             desktopExec(programPath).toUtf8() +
                             "\n"
                             "Terminal=false\n"
                             "NoDisplay=true\n"
                             "MimeType=x-scheme-handler/ov;\n";
    bool ok = QDir().mkpath(applications) &&
              writeWhole(applications + QStringLiteral("/tessaly.desktop"), entry);
    // Runs only once the entry exists, so the default does not name an entry that failed to be
    // written.
    if (ok) ok = psSetDefaultApplication("x-scheme-handler/ov", "tessaly.desktop");
    psLog(
        QStringLiteral("App Info: set default handler for 'ov' scheme result: %1").arg(ok ? 0 : 1));
    return ok;
}

QString psXdgFolder(const char *variable, const QString &fallback) {
    return xdgFolder(variable, fallback);
}

// A missing mimeapps.list counts as empty, so the result then holds just the group header and this
// one entry.
bool psSetDefaultApplication(const QByteArray &type, const QByteArray &desktopId) {
    const QString config = xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    if (config.isEmpty() || type.isEmpty() || desktopId.isEmpty()) return false;
    const QString list = config + QStringLiteral("/mimeapps.list");
    QFile existing(list);
    QByteArray current;
    if (existing.open(QIODevice::ReadOnly)) current = existing.readAll();
    return QDir().mkpath(config) &&
           writeWhole(list, withDefaultApplication(current, type, desktopId));
}

// Both calls do nothing on this platform, so the result is 0 in every case.
int psCleanup() {
    psAutoStart(false, true);
    psSendToMenu(false, true);
    return 0;
}

int psFixPrevious() { return 0; }

void psAutoStart(bool, bool) {}

void psSendToMenu(bool, bool) {}

// A limit the user has set through the environment wins. Otherwise malloc gets at most two arenas;
// those already created stay, so this belongs before threads are started.
void psLimitHeaps() {
#if defined(__GLIBC__)
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX") ||
        qgetenv("GLIBC_TUNABLES").contains("arena_max"))
        return;
    (void)mallopt(M_ARENA_MAX, 2);
#endif
}

// Hands unused heap memory back to the system; without glibc it does nothing.
void psReleaseFreedMemory() {
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}
