#pragma once

// The platform layer's services that the lower layers call. Folders end in "/"; a result
// is empty when the platform cannot tell.
//
// The program is installed as an application bundle:
//   <folder>/Tessaly.app/Contents/MacOS/Tessaly          the program
//   <folder>/Tessaly.app/Contents/Frameworks/Updater     the Updater
//   <folder>/Tessaly.app/Contents/WebBroswer/Lanternix.app/Contents/MacOS/Lanternix
//   <folder>/Tessaly.app/Contents/Resources/deployment.ini

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where the platform's log lines go. The platform calls nothing of ours: the program installs
// a writer at start (its debug log, level "I"); until then the first lines are kept.
using PsLogWriter = void (*)(const QString &line);
void psSetLogWriter(PsLogWriter writer);
// The lines written before a writer was installed (at most the first 100), and their removal.
QStringList psInitLogs();
void psClearInitLogs();

// The user's per-user data folder for the program: the XDG data folder ($XDG_DATA_HOME,
// else ~/.local/share) + "/Tessaly/". Creates nothing.
QString psAppDataPath();

// The user's download folder (xdg-user-dirs, else ~/Downloads) + "/Tessaly/". Creates nothing.
QString psDownloadPath();

// psCurrentExeDirectory gives the folder that holds the application bundle (three levels above
// the executable's folder "Contents/MacOS"), psCurrentExeName the bundle folder's name, so that
// their concatenation is the bundle's path. Paths are made absolute and cleaned textually (no
// links resolved). Both are empty when argc is 0, argv[0] is empty or names no existing file
// (a bare program name is looked up in PATH first).
QString psCurrentExeDirectory(int argc, char **argv);
QString psCurrentExeName(int argc, char **argv);

// The running bundle's path (no trailing "/"), as the command-line parser found it from
// psCurrentExeDirectory + psCurrentExeName; empty until set. Every path inside the bundle
// derives from it.
QString psMainBundlePath();
void psSetMainBundlePath(const QString &path);

// The locale's country and language codes; either may be empty.
struct PsLocale {
    QString country;
    QString language;
};
// The locale of a name as the toolkit gives it ("en_US", "de", "C"): the language, then the
// country after "_". The C (POSIX) locale is the untranslated one: its texts are English, so
// its language is "en", with no country.
PsLocale psLocaleFromName(const QString &name);
using PsLocaleSource = PsLocale (*)();
// Replaces the system locale as the source (nullptr restores it); for tests.
void psSetLocaleSource(PsLocaleSource source);

constexpr char DefaultCountry[] = "CN";
constexpr char DefaultLanguage[] = "zh";

// The locale's country, logged; DefaultCountry when it has none.
QString psCurrentCountry();
// DefaultLanguage when the locale's own country is DefaultCountry; otherwise the locale's
// language, logged, or DefaultLanguage when it has none.
QString psCurrentLanguage();

// Whether every helper bundle is installed: "Contents/WebBroswer/Lanternix.app" in the main
// bundle, as a folder or a file.
bool psCheckWebbroswer();
// Starts the browser helper detached, with no arguments; false (and a log line) when it could
// not be started.
bool objc_execWebBroswer();
void psExecWebbroswer();

// The folder prefix of local-socket names: "/tmp/".
QString psServerPrefix();
// Removes a leftover local socket at `name` before listening there. Only a socket owned by
// this user is removed, and a link is never followed; anything else stays (with a log line),
// so listening then fails rather than deleting what is not ours.
void psCheckLocalSocket(const QString &name);
// Whether anything (a file, folder, socket or link, which is not followed) stands at `path`.
bool psPathTaken(const QString &path);
// Whether `path` is a socket owned by this user (a link is not followed).
bool psIsOwnLocalSocket(const QString &path);
// The user id of the process at the other end of a connected local socket, by its descriptor;
// none when the system does not say.
std::optional<uint> psLocalSocketPeerUid(qintptr descriptor);
// The user id this process acts as.
uint psCurrentUid();
// The process id at the other end of a connected local socket (the process that connected),
// by its descriptor; none when the system does not say.
std::optional<qint64> psLocalSocketPeerPid(qintptr descriptor);
// Waits until the process `pid` has ended, and with it every process of its process group when
// that is not this process's own (what a detached program started: a web engine's processes,
// say); a process that has ended but is not yet collected counts as ended. At most
// `timeoutMs`: whether they had all ended by then.
bool psAwaitProcessEnd(qint64 pid, int timeoutMs);

// Starts `program` with `arguments` as a detached process: each argument is passed as it
// stands, no shell is involved, and a program that cannot be executed gives false.
bool psLaunchDetached(const QString &program, const QStringList &arguments);

// Starts `program` with `arguments` (as psLaunchDetached does) and, on the calling thread's
// event loop, tells `done` whether it ran and ended with exit code 0: false when it could not
// start, crashed or exited with an error. The program is never stopped from here, not even
// when this process ends first; `done` is then not called.
void psLaunchReported(const QString &program, const QStringList &arguments,
                      std::function<void(bool)> done);

// The desktop's own opener of addresses (xdg-open on the search path), empty when there is
// none.
QString psDesktopOpener();

// Moves `from` to `to`. When something exists at `to`, it is replaced atomically by the
// source's contents with the source's permissions, then the source is removed; a folder at
// `to` is refused. Otherwise the file is renamed (moved across file systems when it must).
// False when any step fails; a failed read or write leaves `from` in place.
[[nodiscard]] bool objc_moveFile(const QString &from, const QString &to);

// Removes the file, link or folder (with everything under it) at `path`. A link is removed
// itself, never what it points to. The outcome is not reported.
void psDeleteDir(const QString &path);

// The local file a "file://" + path URL names; empty when it names none.
QString psConvertFileUrl(const QString &path);

// Makes this program the default handler of the "ov" URL scheme for the user: a desktop
// entry "tessaly.desktop" in the XDG data folder's "applications" whose Exec line starts
// the program with the link as one argument, named as default in the user's mimeapps.list.
// `programPath` is the executable to start.
bool objc_registerCustomScheme(const QString &programPath);

// The XDG base folder named by `variable` ("XDG_DATA_HOME", "XDG_CONFIG_HOME"), or the home
// folder's `fallback` when it is unset or relative; empty without a home folder.
QString psXdgFolder(const char *variable, const QString &fallback);
// Names the desktop entry `desktopId` the default application of the MIME type (or URL scheme
// handler) `type` in the user's mimeapps.list, keeping every other line of the file.
bool psSetDefaultApplication(const QByteArray &type, const QByteArray &desktopId);

// Gives the heap's free memory back to the system where the allocator can (glibc's
// malloc_trim); the memory in use stays as it is.
void psReleaseFreedMemory();
// Keeps the allocator to two heaps (glibc's arenas), unless the user set MALLOC_ARENA_MAX or
// the arena tunable: the threads that decode the history pull each had a heap of their own,
// in which the texts the pulled messages kept stayed scattered over pages the rest of the pull
// freed, which no release can give back. In the heaps they share those holes are filled again;
// one heap for every thread would cost the pull a fifth more processor time in waits for it.
// Called first thing, before any thread starts.
void psLimitHeaps();

// Nothing to clean up or fix on this platform: both answer 0.
int psCleanup();
int psFixPrevious();
void psAutoStart(bool enabled, bool silent);
void psSendToMenu(bool enabled, bool silent);
