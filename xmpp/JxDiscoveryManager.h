#pragma once

#include "JxClientExtension.h"
#include "JxDiscoveryIq.h"

class JxDiscoveryManagerPrivate;

// Service discovery (XEP-0030) for the client itself: it answers information queries
// about the client with its identity and the features of the client and of every
// registered extension, and supplies the capabilities (XEP-0115) the client puts into its
// presence. Information and item results that reach it are announced and consumed.
class JxDiscoveryManager : public JxClientExtension {
    Q_OBJECT

public:
    JxDiscoveryManager();
    ~JxDiscoveryManager() override;

    // The client's own information result, built afresh on every call.
    JxDiscoveryIq capabilities() const;

    QStringList discoveryFeatures() const override;
    bool handleStanza(const QDomElement &element) override;

    QString clientCapabilitiesNode() const;
    QString clientCategory() const;
    QString clientType() const;
    QString clientName() const;

signals:
    void infoReceived(const JxDiscoveryIq &iq);
    void itemsReceived(const JxDiscoveryIq &iq);

private:
    JxDiscoveryManagerPrivate *d;
};
Q_DECLARE_METATYPE(JxDiscoveryIq)
