#include "app/ProcessEntry.h"

#include "app/PsApplication.h"
#include "app/ReadyUpdate.h"
#include "app/appaccessors.h"
#include "app/deployment.h"
#include "core/commandline.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/version.h"
#include "files/TessalyCrash.h"
#include "platform/platform.h"
#include "protocol/protobufLayer.h"
#include "storage/localstorage.h"

#include <QApplication>
#include <QThread>

#include <cstring>

namespace ProcessEntry {
namespace {

// The first settings file version that needs no new registration of the "ov" link handler.
constexpr int32 kRegisteredSchemeVersion = 20218;

} // namespace

std::optional<int> maintenance(int argc, char **argv) {
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) continue;
        if (!std::strcmp(argv[i], "-fixprevious")) return psFixPrevious();
        if (!std::strcmp(argv[i], "-cleanup")) return psCleanup();
    }
    return std::nullopt;
}

void start(int argc, char **argv) {
    logsInit();
    logsClear();
    psSetLogWriter([](const QString &line) { LOG_I(line); });
    // What the command line ignored was said on standard error before the log was open.
    for (const QString &warning : settingsArgWarnings()) LOG_W(warning);
    // Before anything reads the data folder: a crash loop wipes it, then crashes are captured.
    TessalyCrash::checkCrashCount();
    TessalyCrash::init();
    // The protobuf library's own complaints (missing required fields) belong in our log.
    protobuf::routeLibraryLogToDebugLog();
    loadDeploymentSettings(cExeDir() + cExeName() +
                           QStringLiteral("/Contents/Resources/deployment.ini"));

    // An installed update raised the version with its file in the bundle.
    loadBundleVersion(cExeDir() + cExeName());

    Local::readSettings();
    if (Local::oldSettingsVersion() < kRegisteredSchemeVersion) psNewVersion();

    const QString version =
        QString::fromLatin1(appVersionStr()) + (cDevVersion() ? QStringLiteral(" dev") : QString());
    LOG_I(QStringLiteral("Application Info: App started, version %1, exe dir: %2")
              .arg(version, cExeDir()));
    if (cDebug()) {
        LOG_I(QStringLiteral("Application Info: started in debug mode"));
        // An access token reaches the log only as its length.
        LOG_I(QStringLiteral("Launched with arguments: %1").arg(launchArgumentsForLog(argc, argv)));
        for (const QString &line : psInitLogs()) LOG_I(QStringLiteral("Init Log: %1").arg(line));
    }
    psClearInitLogs();
    LOG_I(QStringLiteral("Application Info: ideal thread count: %1")
              .arg(QThread::idealThreadCount()));
    psStart();
}

int run() {
    if (App::quiting()) return 0;
    return QApplication::exec();
}

UpdaterLaunch launchUpdater() {
    if (cRestartingUpdate()) {
        LOG_I(QStringLiteral("Application Info: executing updater to install update.."));
        psExecUpdater();
        return UpdaterLaunch::Install;
    }
    if (cRestarting()) {
        LOG_I(QStringLiteral("Application Info: executing App, because of restart.."));
        psExecNorvello();
        return UpdaterLaunch::Restart;
    }
    return UpdaterLaunch::None;
}

void finish(int result) {
    psFinish();
    Local::stop();
    LOG_I(QStringLiteral("Application Info: Tessaly done, result: %1").arg(result));
    (void)launchUpdater();
    psSetLogWriter(nullptr);
    logsClose();
    TessalyCrash::destory();
}

} // namespace ProcessEntry
