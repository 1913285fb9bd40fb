#include "app/deployment.h"

#include "app/UpdatePackage.h"
#include "app/updatecheck.h"

#include "core/deploymentfile.h"
#include "core/logs.h"
#include "crypto/legacysettings.h"
#include "files/QNConf.h"
#include "protocol/DeploymentSettings.h"
#include "session/login/LoginSettings.h"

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
    // Paths in the file are relative to the folder of the file itself, also when it is reached
    // through a link (scripts/run links a deployment file of the user's into the bundle).
    const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
    const bool ok =
        file && Xmpp::DeploymentSettings::check(*file, &error) &&
        LoginSettings::check(*file, folder, &error) && Orvo::checkLegacySettings(*file, &error) &&
        QNConf::check(*file, &error) && UpdateKey::check(*file, folder, &error, &updateKey) &&
        UpdateCheck::checkWords(*file, &error) && Xmpp::DeploymentSettings::load(*file, &error) &&
        Orvo::loadLegacySettings(*file, &error) && QNConf::load(*file, &error) &&
        LoginSettings::load(*file, folder, &error);
    if (!ok) {
        if (file) error = QStringLiteral("deployment settings file %1: %2").arg(path, error);
        LOG_E(QStringLiteral("Deployment settings refused, none applied: %1").arg(error));
        return false;
    }
    UpdateKey::set(updateKey);
    UpdateCheck::loadWords(*file);
    LOG_I(QStringLiteral("Deployment settings read from %1").arg(path));
    return true;
}
