#include "protocol/DeploymentSettings.h"

#include "core/deploymentfile.h"
#include "protocol/xmppHeader.h"

#include <QReadWriteLock>
#include <QSettings>

#include <optional>

namespace Xmpp {
namespace {

struct State {
    QReadWriteLock lock;
    QString base = DeploymentSettings::defaultNamespaceBase();
    QString appKey;
    QString secretKey;
};

State &state() {
    static State s;
    return s;
}

QString trimmedBase(QString base) {
    base = base.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

} // namespace

QString DeploymentSettings::defaultNamespaceBase() {
    return QStringLiteral("http://im.tessaly.im");
}

bool DeploymentSettings::isValidStorageKey(const QString &key) {
    if (key.size() != 40) return false;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!ok) return false;
    }
    return true;
}

QString DeploymentSettings::namespaceBase() {
    QReadLocker l(&state().lock);
    return state().base;
}

void DeploymentSettings::setNamespaceBase(const QString &base) {
    const QString value = trimmedBase(base);
    QWriteLocker l(&state().lock);
    state().base = value.isEmpty() ? defaultNamespaceBase() : value;
}

QString DeploymentSettings::fileServerAppKey() {
    QReadLocker l(&state().lock);
    return state().appKey;
}

QString DeploymentSettings::fileServerSecretKey() {
    QReadLocker l(&state().lock);
    return state().secretKey;
}

bool DeploymentSettings::setFileServerKeys(const QString &appKey, const QString &secretKey) {
    const bool clear = appKey.isEmpty() && secretKey.isEmpty();
    if (!clear && !(isValidStorageKey(appKey) && isValidStorageKey(secretKey))) return false;
    QWriteLocker l(&state().lock);
    state().appKey = appKey;
    state().secretKey = secretKey;
    return true;
}

void DeploymentSettings::reset() {
    QWriteLocker l(&state().lock);
    state().base = defaultNamespaceBase();
    state().appKey.clear();
    state().secretKey.clear();
}

namespace {

struct DeploymentValues {
    QString base;
    bool hasKeys = false;
    QString app;
    QString secret;
};

std::optional<DeploymentValues> readValues(const DeploymentFile &file, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return std::optional<DeploymentValues>();
    };
    const QString baseKey = QStringLiteral("protocol/namespaceBase");
    const QString appKeyKey = QStringLiteral("fileServer/appKey");
    const QString secretKeyKey = QStringLiteral("fileServer/secretKey");

    DeploymentValues v;
    if (file.contains(baseKey)) {
        v.base = trimmedBase(file.value(baseKey));
        if (!v.base.contains(QLatin1String("://")))
            return fail(QStringLiteral("namespace base must be a scheme and host"));
    }
    const bool hasApp = file.contains(appKeyKey);
    const bool hasSecret = file.contains(secretKeyKey);
    if (hasApp != hasSecret) return fail(QStringLiteral("file server keys must be given together"));
    v.hasKeys = hasApp;
    v.app = file.value(appKeyKey);
    v.secret = file.value(secretKeyKey);
    // The reason never repeats a key: it may be a real secret with a typo.
    if (hasApp && !(DeploymentSettings::isValidStorageKey(v.app) &&
                    DeploymentSettings::isValidStorageKey(v.secret)))
        return fail(QStringLiteral(
            "file server keys must be 40 characters of the URL-safe Base64 alphabet"));
    return v;
}

} // namespace

bool DeploymentSettings::load(const QString &path, QString *error) {
    const std::optional<DeploymentFile> file = DeploymentFile::open(path, error);
    return file && load(*file, error);
}

bool DeploymentSettings::check(const DeploymentFile &file, QString *error) {
    return readValues(file, error).has_value();
}

bool DeploymentSettings::load(const DeploymentFile &file, QString *error) {
    const std::optional<DeploymentValues> v = readValues(file, error);
    if (!v) return false;
    const QString &base = v->base;
    const bool hasApp = v->hasKeys;
    const QString &app = v->app;
    const QString &secret = v->secret;
    QWriteLocker l(&state().lock);
    if (!base.isEmpty()) state().base = base;
    if (hasApp) {
        state().appKey = app;
        state().secretKey = secret;
    }
    return true;
}

namespace Constants {
namespace FileServer {
QString AppKey() { return DeploymentSettings::fileServerAppKey(); }
QString SecretKey() { return DeploymentSettings::fileServerSecretKey(); }
} // namespace FileServer
} // namespace Constants

} // namespace Xmpp
