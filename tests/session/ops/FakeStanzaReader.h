#pragma once

// A stand-in for the stanza reader of the query pages, installed for the life of one
// object: a text that contains one of its keys gives that key's message, any other text
// is skipped. It notes every text it was given. Header-only.

#include "session/message/Message.h"
#include "session/ops/StanzaPage.h"

#include <QStringList>

#include <map>
#include <memory>

namespace OpsTest {

class FakeStanzaReader {
public:
    FakeStanzaReader() {
        m_previous = Xmpp::setStanzaMessageReader([this](const QString &xml) -> Xmpp::Message * {
            read << xml;
            for (const auto &[key, message] : m_messages)
                if (xml.contains(key)) return message.get();
            return nullptr;
        });
    }
    ~FakeStanzaReader() { Xmpp::setStanzaMessageReader(std::move(m_previous)); }
    FakeStanzaReader(const FakeStanzaReader &) = delete;
    FakeStanzaReader &operator=(const FakeStanzaReader &) = delete;

    // The message a text containing `key` gives: one of the given uid, kept here.
    Xmpp::Message *add(const QString &key, const QString &uid) {
        auto message = std::make_unique<Xmpp::Message>(uid);
        Xmpp::Message *raw = message.get();
        m_messages[key] = std::move(message);
        return raw;
    }

    QStringList read;

private:
    Xmpp::StanzaMessageReader m_previous;
    std::map<QString, std::unique_ptr<Xmpp::Message>> m_messages;
};

} // namespace OpsTest
