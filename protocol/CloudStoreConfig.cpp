#include "protocol/CloudStoreConfig.h"

#include "core/logs.h"

#include <atomic>

namespace Xmpp {
namespace {

std::atomic<CloudStoreConfigurator> gConfigurator{nullptr};

} // namespace

CloudStoreConfigurator setCloudStoreConfigurator(CloudStoreConfigurator configurator) {
    return gConfigurator.exchange(configurator);
}

bool configureCloudStore(const QJsonObject &cloudfs) {
    const CloudStoreConfigurator configurator = gConfigurator.load();
    if (!configurator) {
        LOG_W(QStringLiteral("cloud store configuration read before the cloud layer started"));
        return false;
    }
    configurator(cloudfs);
    return true;
}

} // namespace Xmpp
