#include "webhelper/lanternix/LanternixEntry.h"

#include "webhelper/lanternix/DeploymentAuthority.h"
#include "webhelper/lanternix/Lanternix.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/transport.h"
#include "webhelper/protocol/WebSocketName.h"

#include <QApplication>
#include <QtDebug>

namespace lanternix {

QString psServerPrefix() { return QStringLiteral("/tmp/"); }

const QString &cGUIDStr() {
    static const QString guid = QStringLiteral("{5E2B7C1A-93D4-4F6B-A8E0-1C7D9B3F6A42}");
    return guid;
}

QString socketName(const QString &executableFolder) {
    return webHelperSocketName(psServerPrefix(), executableFolder, cGUIDStr());
}

bool insideBundle(const QString &executableFolder) {
    return executableFolder.endsWith(QLatin1String("/Lanternix.app/Contents/MacOS"));
}

StartMode startMode(const QStringList &arguments) {
    if (arguments.isEmpty() || arguments.size() > 2 || arguments[0] != QLatin1String("test")) {
        return {};
    }
    return {true, arguments.size() == 2 ? arguments[1] : QString::fromLatin1(TestPage)};
}

void prepareEngineSandbox(unsigned effectiveUid) {
    if (effectiveUid != 0) return;
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    qDebug("Lanternix: running as root, the web engine's sandbox is switched off");
}

int run(const QStringList &arguments) {
    LanternixConfigure::init();
    const QString folder = QCoreApplication::applicationDirPath();
    const StartMode mode = startMode(arguments);
    if (!folder.isEmpty()) loadDeploymentAuthority(folder);
    if (mode.test) {
        Lanternix::newLanternix(mode.url, nullptr);
        return QApplication::exec();
    }
    if (folder.isEmpty()) {
        qDebug("Lanternix: cannot tell the program's own folder; the main program's server "
               "cannot be found");
        return 0;
    }
    if (!insideBundle(folder)) {
        qDebug("Lanternix: %s is not inside the main program's bundle; its server will not be "
               "found there",
               qPrintable(folder));
    }
    transport::shareInstance()->connectToOrvo(socketName(folder));
    return QApplication::exec();
}

} // namespace lanternix
