#pragma once

#include <QList>
#include <QStringList>

#include "JxDiscoveryIq.h"
#include "JxLoggable.h"

class QDomElement;
class JxClient;
class JxClientExtensionPrivate;

// Base of the client's extensions. The client offers every received top-level element to
// its extensions in registration order; the first whose handleStanza returns true consumes
// it, and an element no extension takes goes to the stream's own handling. An extension
// must therefore return false for everything that is not its own, the null element of a
// whitespace keep-alive included.
//
// Registered with JxClient::addExtension, an extension becomes a child object of the
// client (its log lines then reach the client's logger) and lives as long as the client.
class JxClientExtension : public JxLoggable {
    Q_OBJECT

public:
    JxClientExtension();
    ~JxClientExtension() override;

    // Service-discovery features and identities this extension adds to the client's own.
    virtual QStringList discoveryFeatures() const;
    virtual QList<JxDiscoveryIq::Identity> discoveryIdentities() const;
    // True when the extension consumed the element.
    virtual bool handleStanza(const QDomElement &element) = 0;
    // Stores the client; an override calls the base.
    virtual void setClient(JxClient *client);

    // The client this extension is registered with; null before registration.
    JxClient *client() const;

private:
    JxClientExtensionPrivate *d;
};
