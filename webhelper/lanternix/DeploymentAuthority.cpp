#include "webhelper/lanternix/DeploymentAuthority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslError>
#include <QtDebug>

namespace lanternix {
namespace {

QMutex authorityMutex;
QList<QSslCertificate> keptAuthority;

} // namespace

void setDeploymentAuthority(const QList<QSslCertificate> &authority) {
    QMutexLocker lock(&authorityMutex);
    keptAuthority = authority;
}

QList<QSslCertificate> deploymentAuthority() {
    QMutexLocker lock(&authorityMutex);
    return keptAuthority;
}

void loadDeploymentAuthority(const QString &executableFolder) {
    // <bundle>/Contents/WebBroswer/Lanternix.app/Contents/MacOS -> <bundle>/Contents/Resources
    const QString file =
        QDir(executableFolder)
            .absoluteFilePath(QStringLiteral("../../../../Resources/deployment.ini"));
    const QFileInfo info(file);
    if (!info.isFile()) return;
    const QSettings settings(info.absoluteFilePath(), QSettings::IniFormat);
    const QString path = settings.value(QStringLiteral("login/appServerCaFile")).toString();
    if (path.isEmpty()) return;
    QFile ca(info.absoluteDir().absoluteFilePath(path));
    if (!ca.open(QIODevice::ReadOnly)) {
        qDebug("Lanternix: the deployment's application-server authority cannot be read");
        return;
    }
    const QList<QSslCertificate> authority = QSslCertificate::fromData(ca.readAll(), QSsl::Pem);
    if (authority.isEmpty()) {
        qDebug("Lanternix: the deployment's application-server authority holds no certificate");
        return;
    }
    setDeploymentAuthority(authority);
}

bool trustedByDeployment(const QList<QSslCertificate> &chain, const QString &host) {
    const QList<QSslCertificate> authority = deploymentAuthority();
    if (authority.isEmpty() || chain.isEmpty() || host.isEmpty()) return false;
    // The toolkit verifies against its default authorities: for this check, the deployment's.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> before = configuration.caCertificates();
    configuration.setCaCertificates(authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
    const QList<QSslError> errors = QSslCertificate::verify(chain, host);
    configuration.setCaCertificates(before);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return errors.isEmpty();
}

} // namespace lanternix
