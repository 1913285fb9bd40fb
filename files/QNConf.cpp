#include "files/QNConf.h"

#include "core/deploymentfile.h"
#include "core/logs.h"

#include <QReadWriteLock>
#include <QUrl>

namespace {

QReadWriteLock gLock;
QString gUploadHost = QNConf::defaultUploadHost();
const QString kUploadHostKey = QStringLiteral("fileServer/uploadHost");

bool acceptable(const QString &value) {
    const QUrl url(value, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

QString QNConf::defaultUploadHost() { return QStringLiteral("https://upload.qiniup.com"); }

QString QNConf::uploadHost() {
    QReadLocker lock(&gLock);
    return gUploadHost;
}

bool QNConf::setUploadHost(const QString &address) {
    QString value = address.trimmed();
    if (value.isEmpty()) value = defaultUploadHost();
    if (!acceptable(value)) {
        LOG_E(QStringLiteral("upload host refused: not an https address"));
        return false;
    }
    QWriteLocker lock(&gLock);
    gUploadHost = value;
    return true;
}

bool QNConf::check(const DeploymentFile &file, QString *error) {
    if (!file.contains(kUploadHostKey) || acceptable(file.value(kUploadHostKey).trimmed()))
        return true;
    if (error) *error = QStringLiteral("upload host must be an https address");
    return false;
}

bool QNConf::load(const DeploymentFile &file, QString *error) {
    if (!check(file, error)) return false;
    return !file.contains(kUploadHostKey) || setUploadHost(file.value(kUploadHostKey));
}
