#pragma once

// The message manager's test set-up (header only; each tst_*.cpp is its own program): the
// own account's services and this client's identity installed for the life of a test
// object, and a manager with a silent stream whose outputs are recorded.

#include "FakeControlSink.h"
#include "ResultRecorder.h"
#include "session/message/ChatMessage.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/RegistryFixture.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeSessionServices.h"

#include <QDomDocument>
#include <QStringList>
#include <QtTest/QtTest>

namespace MessageTest {

// The own user u1 of `domain` and this client's identity, installed while the object lives
// (the test object holds one).
class OwnAccount {
public:
    explicit OwnAccount(const QString &domain = QStringLiteral("example.org"))
        : _services(QStringLiteral("u1"), domain) {}

private:
    TestSupport::FakeClientIdentity _identity;
    TestSupport::ScopedClientIdentity _installIdentity{&_identity};
    TestSupport::FakeSessionServices _services;
    TestSupport::ScopedSessionServices _installServices{&_services};
};

// The manager with a stream that takes every stanza, a recording control sink, and the
// unique ids of the messages it passes to the session manager.
struct Harness {
    Xmpp::XmppMessageManager manager;
    TestSupport::ResultRecorder recorder;
    QStringList received;
    TestSupport::FakeControlSink sink;

    Harness() {
        manager.setStanzaWriter([](const JxStanza &) { return true; });
        QObject::connect(&manager, &Xmpp::XmppMessageManager::messageReceived,
                         [this](Xmpp::ChatMessage *m) { received << m->uniqueId(); });
        manager.setControlSink(&sink);
    }
    // A single-chat message to `to` waiting for its end, reported to the recorder.
    void pendingChat(const QString &id, const QString &to) {
        auto *m = new Xmpp::ChatMessage;
        m->setChatType(QStringLiteral("single"));
        m->setTo(to);
        m->setUniqueId(id);
        QVERIFY(manager.sendMessage(
            m, recorder.resultCallback(&TestSupport::ResultRecorder::onSent), 10, 6));
    }
    // The stanza as the stream read it; whether the manager took it.
    bool offer(const QString &xml) {
        QDomDocument doc;
        if (!doc.setContent(xml, true)) qFatal("bad fixture");
        return manager.handleStanza(doc.documentElement());
    }
    // Lets the worker's answers arrive.
    void drain(int expectedReceived) {
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), expectedReceived, 10000);
    }
};

// The chat with u2 before an own message is reflected: a received message m0 numbered
// `lastSeq` at time 1000, then the own message m1 at time 2000, not yet numbered. Returns m1.
inline Xmpp::Message *storeBeforeReflection(int lastSeq) {
    RegistryTest::Spec earlier;
    earlier.uid = QStringLiteral("m0");
    earlier.time = 1000;
    earlier.seqNo = lastSeq;
    RegistryTest::store(earlier);
    RegistryTest::Spec own;
    own.uid = QStringLiteral("m1");
    own.time = 2000;
    own.src = QStringLiteral("u1");
    own.received = false;
    return RegistryTest::store(own);
}

} // namespace MessageTest
