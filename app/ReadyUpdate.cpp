#include "app/ReadyUpdate.h"

#include "app/UpdatePackage.h"
#include "core/logs.h"
#include "core/settings.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

const QString UpdaterInBundle = QStringLiteral("/Contents/Frameworks/Updater");

bool failCheck() {
    clearUpdateFolder();
    return false;
}

} // namespace

bool checkReadyUpdate() {
    const QString work = cWorkingDir();
    const QString temp = updateTempFolder();
    if (!QFileInfo::exists(temp + QStringLiteral("/ready"))) {
        if (QFileInfo::exists(work + QStringLiteral("zupdates/ready")) || QFileInfo::exists(temp)) {
            clearUpdateFolder();
        }
        return false;
    }
    const QString versionPath = temp + QStringLiteral("/zdata/version");
    QFile versionFile(versionPath);
    if (!versionFile.open(QIODevice::ReadOnly)) {
        LOG_E(QStringLiteral("Update Error: cant read version file '%1'").arg(versionPath));
        return failCheck();
    }
    const QByteArray head = versionFile.read(4);
    versionFile.close();
    if (head.size() < 4) {
        LOG_E(QStringLiteral("Update Error: cant read version from file '%1'").arg(versionPath));
        return failCheck();
    }
    const qint32 version = qFromLittleEndian<qint32>(head.constData());
    if (version <= appVersion()) {
        LOG_E(QStringLiteral("Update Error: cant install version %1 having version %2")
                  .arg(version)
                  .arg(appVersion()));
        return failCheck();
    }

    const QString bundleUpdater = cExeDir() + cExeName() + UpdaterInBundle;
    const QString updateUpdater = temp + QStringLiteral("/Semavra.app") + UpdaterInBundle;
    if (!QFileInfo(updateUpdater).isFile()) {
        if (!QFileInfo(bundleUpdater).isFile()) return failCheck();
        // QFile::copy keeps the permissions and creates no folders.
        if (!QFile::copy(bundleUpdater, updateUpdater)) return failCheck();
    }
    QDir().mkpath(QFileInfo(bundleUpdater).absolutePath());
    LOG_I(QStringLiteral("Update Info: moving %1 to %2..").arg(updateUpdater, bundleUpdater));
    if (!objc_moveFile(updateUpdater, bundleUpdater)) return failCheck();
    return true;
}

QStringList updaterArguments(bool install) {
    QStringList args{QStringLiteral("-workpath"), cWorkingDir(), QStringLiteral("-procid"),
                     QString::number(QCoreApplication::applicationPid())};
    if (cRestartingToSettings()) args << QStringLiteral("-tosettings");
    if (!install) args << QStringLiteral("-noupdate");
    if (cFromAutoStart()) args << QStringLiteral("-autostart");
    if (cDebug()) args << QStringLiteral("-debug");
    if (cTestMode()) args << QStringLiteral("-testmode");
    if (cDataFile() != QLatin1String("data")) args << QStringLiteral("-key") << cDataFile();
    if (cClearData()) args << QStringLiteral("-cleardata");
    return args;
}

bool _execUpdater(bool install) {
    const QString bundle = psMainBundlePath();
    if (bundle.isEmpty()) {
        LOG_I(QStringLiteral("Could not get bundle path!!"));
        return false;
    }
    const QString updater = bundle + UpdaterInBundle;
    const QStringList args = updaterArguments(install);
    const QString joined = args.join(QLatin1Char(' '));
    LOG_I(QStringLiteral("Application Info: executing %1 %2").arg(updater, joined));
    if (!psLaunchDetached(updater, args)) {
        LOG_I(QStringLiteral("Task not launched while executing %1 %2").arg(updater, joined));
        return false;
    }
    return true;
}

bool objc_execUpdater() { return _execUpdater(true); }

void psExecUpdater() {
    if (!objc_execUpdater()) {
        LOG_E(QStringLiteral("psExecUpdater failed"));
        psDeleteDir(updateTempFolder());
    }
}

void psExecNorvello() { (void)_execUpdater(false); }

void psNewVersion() {
    const QString bundle = psMainBundlePath();
    if (bundle.isEmpty()) return;
    (void)objc_registerCustomScheme(bundle + QStringLiteral("/Contents/MacOS/") +
                                    QFileInfo(bundle).completeBaseName());
}
