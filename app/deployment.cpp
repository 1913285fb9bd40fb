#include "app/deployment.h"

#include "app/UpdatePackage.h"

#include "core/deploymentfile.h"
#include "core/logs.h"
#include "crypto/legacysettings.h"
#include "files/QNConf.h"
#include "protocol/DeploymentSettings.h"

#include <QFileInfo>

bool loadDeploymentSettings(const QString &path) {
    if (!QFileInfo::exists(path)) {
        LOG_I(QStringLiteral("No deployment settings at %1").arg(path));
        return false;
    }
    QString error;
    const std::optional<DeploymentFile> file = DeploymentFile::open(path, &error);
    // Every section is checked before any is applied: a refused file supplies nothing.
    QByteArray updateKey;
    const bool ok = file && Xmpp::DeploymentSettings::check(*file, &error) &&
                    Orvo::checkLegacySettings(*file, &error) && QNConf::check(*file, &error) &&
                    UpdateKey::check(*file, QFileInfo(path).absolutePath(), &error, &updateKey) &&
                    Xmpp::DeploymentSettings::load(*file, &error) &&
                    Orvo::loadLegacySettings(*file, &error) && QNConf::load(*file, &error);
    if (!ok) {
        if (file) error = QStringLiteral("deployment settings file %1: %2").arg(path, error);
        LOG_E(QStringLiteral("Deployment settings refused, none applied: %1").arg(error));
        return false;
    }
    UpdateKey::set(updateKey);
    LOG_I(QStringLiteral("Deployment settings read from %1").arg(path));
    return true;
}
