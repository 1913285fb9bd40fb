#include "protocol/IqNamespace.h"

#include "protocol/DeploymentSettings.h"

namespace Xmpp {

QString iqNamespace(const QString &path) {
    return DeploymentSettings::namespaceBase() + QLatin1String("/protocol/xmpp/iq/") + path;
}

QString presenceNamespace(const QString &name) {
    return DeploymentSettings::namespaceBase() + QLatin1String("/protocol/xmpp/presence/") + name;
}

QString serverReceiptsNamespace() {
    return DeploymentSettings::namespaceBase() +
           QLatin1String("/protocol/xmpp/extend/server-receipts");
}

} // namespace Xmpp
