#pragma once

#include "JxClientExtension.h"
#include "JxEntityTimeIq.h"

// Answers other entities' time requests (XEP-0202) with the local clock and announces the
// feature "urn:xmpp:time". It never asks others for their time. A "set", which the
// protocol does not define, is answered with an error as every request must be.
class JxEntityTimeManager : public JxClientExtension {
    Q_OBJECT

public:
    JxEntityTimeManager();

    QStringList discoveryFeatures() const override;
    bool handleStanza(const QDomElement &element) override;

signals:
    void timeReceived(const JxEntityTimeIq &iq);
};
Q_DECLARE_METATYPE(JxEntityTimeIq)
