#include "core/commandline.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "crypto/legacysettings.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/protobufLayer.h"

#include <QFileInfo>

#include <QStringList>
#include <QTextCodec>

namespace {

// What belongs to a deployment of the service rather than to the program (the protocol's
// namespace base, the storage key pair, the key of the old data format) comes from one
// settings file beside the executable. Without it the built-in base is used and nothing
// secret is known.
void loadDeploymentSettings() {
    const QString path = cExeDir() + cExeName() + QStringLiteral("/deployment.ini");
    if (!QFileInfo(path).isFile()) {
        LOG_I(QStringLiteral("No deployment settings at %1").arg(path));
        return;
    }
    QString error;
    if (!Xmpp::DeploymentSettings::load(path, &error)) {
        LOG_E(QStringLiteral("Deployment settings refused: %1").arg(error));
    }
    if (!Orvo::loadLegacySettings(path, &error)) {
        LOG_E(QStringLiteral("Legacy data settings refused: %1").arg(error));
    }
}

} // namespace

int main(int argc, char *argv[]) {
    // File names, arguments and local 8-bit texts are UTF-8 on this platform.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    InitOpenSSL openSSL;

    settingsParseArgs(argc, argv);
    logsInit();
    // The protobuf library's own complaints (missing required fields) belong in our log.
    protobuf::routeLibraryLogToDebugLog();
    loadDeploymentSettings();

    // The arguments go to the log, except an access token (only its length is logged).
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (validString(cAccessToken()) && i == 1 && arg == cAccessToken()) {
            args.push_back(QStringLiteral("<token, %1 characters>").arg(arg.size()));
        } else {
            args.push_back(arg);
        }
    }
    LOG_I(QStringLiteral("Launched with arguments: %1").arg(args.join(QLatin1Char(' '))));

    logsClear();

    LOG_I(QStringLiteral("App Info: start sequence finished, quitting"));
    return 0;
}
