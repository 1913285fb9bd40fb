#pragma once

// The program's version: the text sent as the client version at sign-in and written into
// new databases, and the number written into local container files.
//
// The build fixes a version, and a bundle may carry a version file that raises it
// ("Contents/Resources/version"): an update package replaces that file, so that a package of
// the same program stands for a newer version without a second build. One line of three
// words: the number, its text and the platform word of the build ("20219 2.2.19 linux").

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

inline constexpr char BuiltAppVersionStr[] = "2.2.18";
inline constexpr int BuiltAppVersion = 20218;

// The platform whose packages replace this program: the one it was built for.
#ifdef Q_OS_MACOS
inline constexpr char BuiltModule[] = "mac";
#else
inline constexpr char BuiltModule[] = "linux";
#endif

// The running program's version: the build's, or the bundle's version file read at start.
int appVersion();
const char *appVersionStr();

struct BundleVersion {
    int version = 0;
    QByteArray text; // "2.2.19"
    QByteArray module;
};
// The bundle's version file path under a bundle ("<bundle>/Contents/Resources/version").
QString bundleVersionPath(const QString &bundle);
// A version file's contents; nothing when it is not one line of a positive number, a text of
// digits and dots and a word of letters and digits.
std::optional<BundleVersion> parseBundleVersion(const QByteArray &contents);
QByteArray bundleVersionContents(const BundleVersion &version);
// Reads the bundle's version file, when there is one. Its version counts only when it is for
// this build's platform and not below the build's own; anything else leaves the build's
// version, after one log line.
void loadBundleVersion(const QString &bundle);
// Back to the build's version (tests).
void resetAppVersion();
