#include "app/deployment.h"
#include "core/commandline.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "files/TessalyCrash.h"
#include "platform/platform.h"
#include "protocol/protobufLayer.h"

#include <QStringList>
#include <QTextCodec>

#include <cstring>

int main(int argc, char *argv[]) {
    // File names, arguments and local 8-bit texts are UTF-8 on this platform.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // Nothing to clean up or fix on this platform; these runs change nothing.
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "-cleanup")) return psCleanup();
        if (!strcmp(argv[i], "-fixprevious")) return psFixPrevious();
    }

    InitOpenSSL openSSL;

    settingsParseArgs(argc, argv);
    logsInit();
    psSetLogWriter([](const QString &line) { LOG_I(line); });
    // Before anything reads the data folder: a crash loop wipes it, then crashes are captured.
    TessalyCrash::checkCrashCount();
    TessalyCrash::init();
    // The protobuf library's own complaints (missing required fields) belong in our log.
    protobuf::routeLibraryLogToDebugLog();
    for (const QString &warning : settingsArgWarnings()) LOG_W(warning);
    loadDeploymentSettings(cExeDir() + cExeName() +
                           QStringLiteral("/Contents/Resources/deployment.ini"));

    // The arguments go to the log, except an access token (only its length is logged).
    LOG_I(QStringLiteral("Launched with arguments: %1").arg(launchArgumentsForLog(argc, argv)));

    logsClear();

    LOG_I(QStringLiteral("App Info: start sequence finished, quitting"));
    logsClose();
    TessalyCrash::destory();
    return 0;
}
