/*
 * Holds the three hosts as one set of process-wide values behind a read-write lock. New values are
 * trimmed and tested before the lock is taken, and either all three are replaced or none. Each
 * getter locks for itself, so two calls in a row may see values from before and after a change.
 */
#include "files/CloudDownloadHosts.h"

#include "core/deploymentfile.h"
#include "core/logs.h"
#include "protocol/xmppHeader.h"

#include <QReadWriteLock>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kLegacyDomainKey = QStringLiteral("fileServer/legacyDomain");
const QString kLegacyBucketSuffixKey = QStringLiteral("fileServer/legacyBucketSuffix");
const QString kFileHostKey = QStringLiteral("fileServer/fileHost");

QString defaultLegacyDomain() {
    return QUrl(QString(Xmpp::Constants::FileServer::FileHost)).host();
}
QString defaultLegacyBucketSuffix() { return QStringLiteral(".qiniudn.com"); }
QString defaultFileHost() { return QStringLiteral("dl.tessaly.im"); }

// A default-built value holds the built-in hosts, which is what reset() relies on.
struct Hosts {
    QString legacyDomain = defaultLegacyDomain();
    QString legacyBucketSuffix = defaultLegacyBucketSuffix();
    QString fileHost = defaultFileHost();
};

QReadWriteLock gHostsLock;
Hosts gHosts;

bool isHostName(const QString &text) {
    // Each label begins and ends with a letter or digit, so "a-1.b" passes while "-a", "a..b" and
    // "a:80" fail. The \A and \z anchors bind the whole text; "$" would let a final line break
    // through.
    static const QRegularExpression host(
        QStringLiteral("\\A[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*"
                       "[A-Za-z0-9])?)*\\z"));
    return host.match(text).hasMatch();
}

bool acceptable(const QString &domain, const QString &suffix, const QString &fileHost) {
    // The suffix is tested without its dot: ".a.b" as "a.b", while a lone "." leaves an empty name
    // and fails.
    return (domain.isEmpty() || isHostName(domain)) &&
           (suffix.isEmpty() ||
            (suffix.startsWith(QLatin1Char('.')) && isHostName(suffix.mid(1)))) &&
           (fileHost.isEmpty() || isHostName(fileHost));
}

} // namespace

QString CloudDownloadHosts::legacyDomain() {
    QReadLocker lock(&gHostsLock);
    return gHosts.legacyDomain;
}

QString CloudDownloadHosts::legacyBucketSuffix() {
    QReadLocker lock(&gHostsLock);
    return gHosts.legacyBucketSuffix;
}

QString CloudDownloadHosts::legacyBucketDomain() {
    // Plain joining is enough because the suffix brings its dot: "b" and ".x.y" give "b.x.y".
    return QString(Xmpp::Constants::FileServer::Bucket) + legacyBucketSuffix();
}

QString CloudDownloadHosts::fileHost() {
    QReadLocker lock(&gHostsLock);
    return gHosts.fileHost;
}

bool CloudDownloadHosts::set(const QString &legacyDomain, const QString &legacyBucketSuffix,
                             const QString &fileHost) {
    const QString domain = legacyDomain.trimmed(), suffix = legacyBucketSuffix.trimmed(),
                  host = fileHost.trimmed();
    if (!acceptable(domain, suffix, host)) {
        LOG_E(QStringLiteral("download hosts refused: not plain host names"));
        return false;
    }
    QWriteLocker lock(&gHostsLock);
    gHosts.legacyDomain = domain.isEmpty() ? defaultLegacyDomain() : domain;
    gHosts.legacyBucketSuffix = suffix.isEmpty() ? defaultLegacyBucketSuffix() : suffix;
    gHosts.fileHost = host.isEmpty() ? defaultFileHost() : host;
    return true;
}

void CloudDownloadHosts::reset() {
    QWriteLocker lock(&gHostsLock);
    gHosts = Hosts();
}

bool CloudDownloadHosts::check(const DeploymentFile &file, QString *error) {
    // Tests the same trimmed texts that set() would store; the error text is written only on
    // failure.
    if (acceptable(file.value(kLegacyDomainKey).trimmed(),
                   file.value(kLegacyBucketSuffixKey).trimmed(),
                   file.value(kFileHostKey).trimmed()))
        return true;
    if (error) *error = QStringLiteral("download hosts must be plain host names");
    return false;
}

bool CloudDownloadHosts::load(const DeploymentFile &file, QString *error) {
    // check() goes first because set() has no way to return an error text.
    if (!check(file, error)) return false;
    return set(file.value(kLegacyDomainKey), file.value(kLegacyBucketSuffixKey),
               file.value(kFileHostKey));
}
