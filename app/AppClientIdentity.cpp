/*
 * Supplies random stanza ids and the login resource, the class forwarding to the XMPP helper and
 * to App::resource(). The resource is put together anew at each call from a machine id that is
 * cached once found.
 */
#include "app/AppClientIdentity.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "protocol/UniqueId.h"
#include "session/login/LoginSettings.h"

#include <QMutex>
#include <QNetworkInterface>

QString AppClientIdentity::clientMsgUniqueId() { return Xmpp::uniqueStanzaId(); }

QString AppClientIdentity::resource() { return App::resource(); }

namespace App {

QString resource() {
    static QMutex mutex;
    static const QString defaultId = hashMd5String(Xmpp::uniqueStanzaId());
    static QString hardwareAddress;
    // Guards hardwareAddress, which concurrent callers could otherwise write together.
    QMutexLocker locker(&mutex);
    // A machine whose interfaces are not up yet is asked again at the next call.
    if (hardwareAddress.isEmpty()) {
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            LOG_I(
                QStringLiteral("enum interface %1 address %2").arg(i.name(), i.hardwareAddress()));
            const auto flags = i.flags();
            if (flags.testFlag(QNetworkInterface::IsUp) &&
                !flags.testFlag(QNetworkInterface::IsLoopBack)) {
                // The first match ends the search even when it reports an empty address; defaultId
                // then stands in, and the next call searches again.
                hardwareAddress = i.hardwareAddress();
                break;
            }
        }
    }
    const QString id = hardwareAddress.isEmpty() ? defaultId : hardwareAddress;
    return LoginSettings::platform() + QLatin1Char('.') + hashMd5String(id + cWorkingDir());
}

} // namespace App
