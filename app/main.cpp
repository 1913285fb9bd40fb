#include "app/deployment.h"
#include "core/commandline.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/protobufLayer.h"

#include <QStringList>
#include <QTextCodec>

int main(int argc, char *argv[]) {
    // File names, arguments and local 8-bit texts are UTF-8 on this platform.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    InitOpenSSL openSSL;

    settingsParseArgs(argc, argv);
    logsInit();
    // The protobuf library's own complaints (missing required fields) belong in our log.
    protobuf::routeLibraryLogToDebugLog();
    for (const QString &warning : settingsArgWarnings()) LOG_W(warning);
    loadDeploymentSettings(cExeDir() + cExeName() + QStringLiteral("/deployment.ini"));

    // The arguments go to the log, except an access token (only its length is logged).
    LOG_I(QStringLiteral("Launched with arguments: %1").arg(launchArgumentsForLog(argc, argv)));

    logsClear();

    LOG_I(QStringLiteral("App Info: start sequence finished, quitting"));
    return 0;
}
