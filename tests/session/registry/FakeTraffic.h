#pragma once

// A recording stand-in of the session traffic (header only).

#include "session/registry/Messages.h"
#include "session/registry/SessionTraffic.h"

#include <QDomElement>
#include <QStringList>

namespace RegistryTest {

class FakeTraffic : public Xmpp::SessionTraffic {
public:
    FakeTraffic() { _previous = Xmpp::setSessionTraffic(this); }
    ~FakeTraffic() override { Xmpp::setSessionTraffic(_previous); }

    QStringList pulls;   // "peer:start:length"
    QStringList fetches; // "group:seqNo:count"
    QString nextId = QStringLiteral("req1");
    std::function<Xmpp::Message *(const QDomElement &)> build;

    bool requestChatMsg(const QString &peer, quint64 seqNo, qint64 length) override {
        pulls << QStringLiteral("%1:%2:%3").arg(peer).arg(seqNo).arg(length);
        return true;
    }
    QString fetchGroupTopMsgs(const QString &group, int seqNo, int count) override {
        fetches << QStringLiteral("%1:%2:%3").arg(group).arg(seqNo).arg(count);
        return nextId;
    }
    // The group's message the registry holds first, by the stanza's id (the entries of
    // these tests carry no properties), else what `build` makes.
    Xmpp::Message *storeMessageFromStanza(const QDomElement &stanza, const QString &group,
                                          bool *made, const QString &, quint64) override {
        if (made) *made = false;
        if (Xmpp::Message *held =
                Xmpp::messageData()->messageIn(group, stanza.attribute(QStringLiteral("id"))))
            return held;
        Xmpp::Message *built = build ? build(stanza) : nullptr;
        if (made) *made = built != nullptr;
        return built;
    }

private:
    Xmpp::SessionTraffic *_previous = nullptr;
};

} // namespace RegistryTest
