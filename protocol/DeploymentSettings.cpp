#include "protocol/DeploymentSettings.h"

#include "core/deploymentfile.h"
#include "protocol/xmppHeader.h"

#include <QReadWriteLock>
#include <QSettings>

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

bool DeploymentSettings::load(const QString &path, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    QString openError;
    const std::unique_ptr<QSettings> opened = openDeploymentFile(path, &openError);
    if (!opened) return fail(openError);
    const QSettings &file = *opened;

    const QString baseKey = QStringLiteral("protocol/namespaceBase");
    const QString appKeyKey = QStringLiteral("fileServer/appKey");
    const QString secretKeyKey = QStringLiteral("fileServer/secretKey");

    QString base;
    if (file.contains(baseKey)) {
        base = trimmedBase(file.value(baseKey).toString());
        if (!base.contains(QLatin1String("://")))
            return fail(QStringLiteral("namespace base must be a scheme and host"));
    }
    const bool hasApp = file.contains(appKeyKey);
    const bool hasSecret = file.contains(secretKeyKey);
    if (hasApp != hasSecret) return fail(QStringLiteral("file server keys must be given together"));
    const QString app = file.value(appKeyKey).toString();
    const QString secret = file.value(secretKeyKey).toString();
    // The reason never repeats a key: it may be a real secret with a typo.
    if (hasApp && !(isValidStorageKey(app) && isValidStorageKey(secret)))
        return fail(QStringLiteral(
            "file server keys must be 40 characters of the URL-safe Base64 alphabet"));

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
