#pragma once

class QJsonObject;

namespace Xmpp {

// What the reader of the server configuration does with its object "cloudfs": the cloud file
// layer, above this one, chooses its store from it. The application registers that layer's
// function at start; until then the object is not applied.
typedef void (*CloudStoreConfigurator)(const QJsonObject &cloudfs);

// Registers the function (null: none) and returns the one it replaces.
CloudStoreConfigurator setCloudStoreConfigurator(CloudStoreConfigurator configurator);

// Hands the object to the registered function; false, with one log line, when none is.
bool configureCloudStore(const QJsonObject &cloudfs);

} // namespace Xmpp
