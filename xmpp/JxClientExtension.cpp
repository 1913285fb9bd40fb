#include "JxClientExtension.h"

class JxClientExtensionPrivate {
public:
    JxClient *client = nullptr;
};

JxClientExtension::JxClientExtension() : JxLoggable(nullptr), d(new JxClientExtensionPrivate) {}

JxClientExtension::~JxClientExtension() { delete d; }

QStringList JxClientExtension::discoveryFeatures() const { return QStringList(); }

QList<JxDiscoveryIq::Identity> JxClientExtension::discoveryIdentities() const {
    return QList<JxDiscoveryIq::Identity>();
}

void JxClientExtension::setClient(JxClient *client) { d->client = client; }

JxClient *JxClientExtension::client() const { return d->client; }
