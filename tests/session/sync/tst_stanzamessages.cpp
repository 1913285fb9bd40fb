// Message stanzas listed inside server answers becoming stored messages: the registry's
// message when it has one, else one made from the stanza, written or not, kept by the
// caller or filed by the registry; and garbled stanzas skipped without a crash (a seeded
// loop, run under the sanitizers).

#include "session/message/Message.h"
#include "session/registry/RegistryFixture.h"
#include "session/sync/StanzaMessages.h"
#include "support/ChatMessageFields.h"
#include "support/Mutate.h"
#include "support/fakes/FakeMessageDecryption.h"
#include "support/fakes/FakeSessionServices.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QtTest/QtTest>

#include <memory>

using namespace Xmpp;
using Keep = StanzaMessageOptions::Keep;

Q_DECLARE_METATYPE(Keep)

namespace {

// A received text message `id` from `from`; `propertyId` stands in the unique id property
// when it differs from the stanza's id.
QString chat(const QString &id, const QString &from, const QString &with = "u1@example.org",
             const QString &chatType = "single", const QString &extra = QString(),
             QString propertyId = QString()) {
    if (propertyId.isNull()) propertyId = id;
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.chat;im.msgtype=text;"
                       "chattype=%1;id=%2;security=plain;seqNo=7;"
                       "timestamp=1700000000000;with=%3%4")
            .arg(chatType, propertyId, with, extra),
        QStringLiteral("hello"),
        QStringLiteral("type='chat' id='%1' from='%2' to='u1@example.org'").arg(id, from));
}

QByteArray mutate(const QByteArray &bytes, QRandomGenerator &random) {
    static const QByteArray alphabet = TestSupport::markupAlphabet() + "_@";
    return TestSupport::mutate(bytes, random, 5, alphabet);
}

struct Env {
    RegistryTest::Account account;
    TestSupport::FakeSessionServices services{QStringLiteral("u1"), QStringLiteral("example.org")};
    TestSupport::ScopedSessionServices useServices{&services};
    TestSupport::FakeMessageDecryption decryption;
    TestSupport::ScopedMessageDecryption useDecryption{&decryption};
};

} // namespace

class TestStanzaMessages : public QObject {
    Q_OBJECT

private slots:
    // A message the registry does not hold is made from the stanza.
    void made_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("with");
        QTest::addColumn<Keep>("keep");
        QTest::addColumn<bool>("writeThrough");
        QTest::addColumn<bool>("renameAssistant");
        QTest::addColumn<QString>("src"); // sender and peer of the made message
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("sent");   // Send and Success
        QTest::addColumn<bool>("stored"); // in the message database
        QTest::addColumn<bool>("held");   // the registry's object of the uid
        const QString self = QStringLiteral("u1@example.org");
        QTest::newRow("received, the caller keeps it, written")
            << "u2@example.org/pc" << self << Keep::Caller << true << false << "u2"
            << "u2" << false << true << false;
        QTest::newRow("received, nothing written")
            << "u2@example.org/pc" << self << Keep::Caller << false << false << "u2"
            << "u2" << false << false << false;
        QTest::newRow("own message: sent and delivered")
            << "u1@example.org/phone"
            << "u2@example.org" << Keep::Caller << true << false << "u1"
            << "u2" << true << true << false;
        QTest::newRow("the assistant's built-in name becomes the configured one")
            << "customerservice@example.org/x" << self << Keep::Cache << true << true << "u9"
            << "u9" << false << true << true;
        QTest::newRow("the assistant's name stays without renaming")
            << "customerservice@example.org/x" << self << Keep::Caller << true << false
            << "customerservice"
            << "customerservice" << false << true << false;
        QTest::newRow("filed in the uid cache")
            << "u2@example.org/pc" << self << Keep::Cache << true << false << "u2"
            << "u2" << false << true << true;
    }
    void made() {
        QFETCH(QString, from);
        QFETCH(QString, with);
        QFETCH(Keep, keep);
        QFETCH(bool, writeThrough);
        QFETCH(bool, renameAssistant);
        Env env;
        QVERIFY(env.account.ok());
        setCustomerServer(QStringLiteral("u9"));
        StanzaMessageOptions options;
        options.keep = keep;
        options.writeThrough = writeThrough;
        options.renameAssistant = renameAssistant;

        StanzaMessage out = storedMessageFromStanza(chat("m1", from, with), options);
        QVERIFY(out);
        QVERIFY(out.created);
        QCOMPARE(out.uid, QStringLiteral("m1"));
        Message *m = out.message;
        QCOMPARE(m->uniqueId(), QStringLiteral("m1"));
        QCOMPARE(m->content(), QStringLiteral("hello"));
        QCOMPARE(m->seqNo(), 7);
        QTEST(m->src(), "src");
        QTEST(m->with(), "peer");
        QFETCH(bool, sent);
        QCOMPARE(m->dir(), sent ? Message::Send : Message::Recv);
        QCOMPARE(m->state(), Message::Success);
        QTEST(Message::cached(QStringLiteral("m1")), "stored");
        QFETCH(bool, held);
        QCOMPARE(out.owned.get() == m, keep == Keep::Caller);
        if (held) QCOMPARE(messageData()->message(QStringLiteral("m1")), m);
        else QVERIFY(messageData()->message(QStringLiteral("m1")) != m);
    }

    // A stanza an answer lists is taken from its address as a live one is: a message that
    // address cannot have sent is no message, made or found, and nothing of it is written; a
    // stored message of another chat that shares its uid stays as it is.
    void refusedSenders_data() {
        QTest::addColumn<QString>("xml");
        const QString room = QStringLiteral("u1_1@conference.example.org");
        QTest::newRow("group: a user's account in a member's name")
            << chat("m1", "u3@example.org/u2", room, "group");
        QTest::newRow("group: a user's account in the own name")
            << chat("m1", "u3@example.org/u1", room, "group");
        QTest::newRow("group: another group's room")
            << chat("m1", "u1_2@conference.example.org/u2", room, "group");
        QTest::newRow("one-to-one: the own name at another domain")
            << chat("m1", "u1@evil.org/pc", "u2@example.org");
    }
    void refusedSenders() {
        QFETCH(QString, xml);
        Env env;
        QVERIFY(env.account.ok());
        RegistryTest::Spec group;
        group.uid = QStringLiteral("g1");
        group.with = QStringLiteral("u1_1");
        RegistryTest::store(group);
        for (const Keep keep : {Keep::Caller, Keep::Cache, Keep::Attention}) {
            StanzaMessageOptions options;
            options.keep = keep;
            const StanzaMessage out = storedMessageFromStanza(xml, options);
            QVERIFY(!out);
            QVERIFY(out.uid.isEmpty());
            QVERIFY(!Message::cached(QStringLiteral("m1")));
            QVERIFY(!messageData()->message(QStringLiteral("m1")));
        }
        QVERIFY(RegistryTest::history(QStringLiteral("u2")).isEmpty());
        QCOMPARE(messageData()->message(QStringLiteral("g1"))->with(), QStringLiteral("u1_1"));
        if (xml.contains(QLatin1String("id='m1'"))) {
            QDomDocument doc;
            QVERIFY(doc.setContent(xml, true));
            const std::unique_ptr<Message> made(newStoredMessage(doc.documentElement()));
            QVERIFY(!made);
        }
    }

    // A message the registry holds in the stanza's chat is that object, unchanged; it is
    // found by the uid the message carries, never by the stanza's id; a message of another
    // chat with that uid is a copy of the one held and gives none; a stanza of another chat
    // than the answer lists gives none, and so does a copy within the chat: another sender's
    // message under the uid, or the sender's entry of another number.
    void found_data() {
        QTest::addColumn<Keep>("keep");
        QTest::addColumn<QString>("propertyId");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("listedChat");
        QTest::addColumn<int>("heldSeq");     // the stanza's is 7
        QTest::addColumn<QString>("outcome"); // stored, made:<key>, none
        const QString peer = QStringLiteral("u2@example.org/pc");
        QTest::newRow("by unique id") << Keep::Caller << "s1" << peer << "" << 0 << "stored";
        QTest::newRow("by unique id, filed again")
            << Keep::Cache << "s1" << peer << "" << 0 << "stored";
        QTest::newRow("within the chat listed")
            << Keep::Caller << "s1" << peer << "u2" << 7 << "stored";
        // The service files every entry under its stanza's id: a uid other than it names no
        // entry of the service's.
        QTest::newRow("a uid other than the stanza's id")
            << Keep::Caller << "other" << peer << "" << 0 << "none";
        QTest::newRow("another chat's message of the uid") << Keep::Cache << "s1"
                                                           << "u1_1@conference.example.org/u3"
                                                           << "" << 0 << "none";
        QTest::newRow("a stanza of another chat than listed") << Keep::Caller << "s1"
                                                              << "u1_1@conference.example.org/u3"
                                                              << "u2" << 0 << "none";
        QTest::newRow("another sender's later copy in the chat") << Keep::Attention << "s1"
                                                                 << "u1@example.org/pc"
                                                                 << "u2" << 3 << "none";
        QTest::newRow("the sender's entry of another number")
            << Keep::Attention << "s1" << peer << "u2" << 5 << "none";
    }
    void found() {
        QFETCH(Keep, keep);
        QFETCH(QString, propertyId);
        QFETCH(QString, from);
        QFETCH(QString, listedChat);
        QFETCH(int, heldSeq);
        QFETCH(QString, outcome);
        Env env;
        RegistryTest::Spec spec;
        spec.uid = QStringLiteral("s1");
        spec.content = QStringLiteral("as stored");
        spec.seqNo = heldSeq;
        Message *stored = RegistryTest::store(spec);
        StanzaMessageOptions options;
        options.keep = keep;
        options.chat = listedChat;
        const bool group = from.contains("conference");
        const StanzaMessage out = storedMessageFromStanza(
            chat("s1", from, group ? "u1_1@conference.example.org" : "u2@example.org",
                 group ? "group" : "single", QString(), propertyId),
            options);
        QCOMPARE(stored->content(), QStringLiteral("as stored"));
        QCOMPARE(stored->dir(), Message::Recv);
        QCOMPARE(messageData()->message(QStringLiteral("s1")), stored);
        if (outcome == QLatin1String("none")) {
            QVERIFY(!out);
            QVERIFY(!messageData()->messageIn(QStringLiteral("u1_1"), QStringLiteral("s1")));
            return;
        }
        QVERIFY(out);
        QCOMPARE(out.created, outcome != QLatin1String("stored"));
        if (outcome == QLatin1String("stored")) {
            QCOMPARE(out.message, stored);
            QCOMPARE(out.uid, QStringLiteral("s1"));
            QVERIFY(!out.owned);
        } else {
            const QString key = outcome.mid(5);
            QCOMPARE(out.uid, key);
            QCOMPARE(out.message->uniqueId(), key);
            QCOMPARE(out.message->wireUid(), propertyId);
            QVERIFY(out.message != stored);
        }
    }

    // A page settles a copy of its stanza's uid as a pull does, by the service's numbers and
    // times: the earlier entry keeps the uid, and a later copy held (another account's text
    // under the uid of a member's message, in another chat or in the chat itself) is put
    // aside for it, so that no page refuses the earlier message for a later copy. A later
    // listed copy is refused, and a message nobody keeps pushes nothing aside.
    void settledCopies_data() {
        QTest::addColumn<QString>("heldChat");
        QTest::addColumn<QString>("heldSrc");
        QTest::addColumn<int>("heldSeq");
        QTest::addColumn<quint64>("heldTime"); // the listed entry's is 1700000000000
        QTest::addColumn<Keep>("keep");
        QTest::addColumn<bool>("listedKeepsUid");
        const quint64 later = 1700000000000ULL + 60000;
        const quint64 earlier = 1700000000000ULL - 60000;
        QTest::newRow("a later copy in another chat")
            << "u2"
            << "u2" << 9 << later << Keep::Attention << true;
        QTest::newRow("a later copy in another chat, files page")
            << "u2"
            << "u2" << 9 << later << Keep::Cache << true;
        QTest::newRow("an earlier message in another chat")
            << "u2"
            << "u2" << 9 << earlier << Keep::Attention << false;
        QTest::newRow("a later copy in another chat, kept by nobody")
            << "u2"
            << "u2" << 9 << later << Keep::Caller << false;
        QTest::newRow("another sender's later copy in the group")
            << "u1_1"
            << "u3" << 9 << later << Keep::Attention << true;
        QTest::newRow("another sender's earlier message in the group")
            << "u1_1"
            << "u3" << 3 << earlier << Keep::Attention << false;
    }
    void settledCopies() {
        QFETCH(QString, heldChat);
        QFETCH(QString, heldSrc);
        QFETCH(int, heldSeq);
        QFETCH(quint64, heldTime);
        QFETCH(Keep, keep);
        QFETCH(bool, listedKeepsUid);
        Env env;
        RegistryTest::Spec spec;
        spec.uid = QStringLiteral("k7");
        spec.with = heldChat;
        spec.src = heldSrc;
        spec.seqNo = heldSeq;
        spec.time = heldTime;
        spec.content = QStringLiteral("the copy");
        Message *held = RegistryTest::store(spec);
        StanzaMessageOptions options;
        options.keep = keep;
        options.chat = QStringLiteral("u1_1");
        options.writeThrough = keep != Keep::Caller;
        const StanzaMessage out =
            storedMessageFromStanza(chat("k7", "u1_1@conference.example.org/u2",
                                         "u1_1@conference.example.org", "group", ";attention=1"),
                                    options);
        const Message *inGroup = messageData()->messageIn(QStringLiteral("u1_1"), "k7");
        const Message *inHeldChat = messageData()->messageIn(heldChat, "k7");
        if (listedKeepsUid) {
            QVERIFY(out);
            QVERIFY(inGroup);
            QCOMPARE(inGroup->src(), QStringLiteral("u2"));
            QCOMPARE(inGroup->content(), QStringLiteral("hello"));
            if (heldChat != QLatin1String("u1_1")) QVERIFY(!inHeldChat);
        } else {
            QVERIFY(inHeldChat);
            QCOMPARE(inHeldChat->content(), QStringLiteral("the copy"));
            QCOMPARE(held->content(), QStringLiteral("the copy"));
            if (heldChat != QLatin1String("u1_1") && keep != Keep::Caller) QVERIFY(!inGroup);
        }
    }

    // An attention message goes into its group's attention chain; one the registry refuses
    // (a group it does not know) is not lost track of: no leak, the id still reported.
    void attention() {
        Env env;
        StanzaMessageOptions options;
        options.keep = Keep::Attention;
        const QString extra = QStringLiteral(";attention=1;attentionsender=u2");
        const StanzaMessage kept = storedMessageFromStanza(
            chat("a1", "u1_1@conference.example.org/u2", "u1_1@example.org", "group", extra),
            options);
        QVERIFY(kept);
        QVERIFY(kept.message->attention());
        QCOMPARE(RegistryTest::attentionChain(QStringLiteral("u1_1")), QStringList{"a1"});
        QCOMPARE(messageData()->message(QStringLiteral("a1")), kept.message);

        const StanzaMessage refused = storedMessageFromStanza(
            chat("a2", "u1_9@conference.example.org/u2", "u1_9@example.org", "group", extra),
            options);
        QCOMPARE(refused.uid, QStringLiteral("a2"));
        QVERIFY(!refused.owned);
        QCOMPARE(refused.message, messageData()->message(QStringLiteral("a2")));
    }

    void skipped_data() {
        QTest::addColumn<QString>("xml");
        QTest::newRow("empty") << QString();
        QTest::newRow("no XML") << "hello <";
        QTest::newRow("no unique id") << "<message xmlns='jabber:client' id='x'/>";
        QTest::newRow("another element") << "<iq xmlns='jabber:client' id='x' type='get'/>";
        QTest::newRow("a uid holding the mark of a chat's key")
            << chat(QString("x") + Message::kChatKeyMark + "u2", "u2@example.org/pc");
    }
    void skipped() {
        QFETCH(QString, xml);
        Env env;
        for (Keep keep : {Keep::Caller, Keep::Cache, Keep::Attention}) {
            StanzaMessageOptions options;
            options.keep = keep;
            const StanzaMessage out = storedMessageFromStanza(xml, options);
            QVERIFY(!out);
            QVERIFY(out.uid.isEmpty());
            QVERIFY(!out.created);
        }
        QVERIFY(!Message::cached(QString()));
    }

    // Garbled server texts, every way of keeping: a message comes back whole or not at all.
    void garbled() {
        Env env;
        const QByteArray seeds[] = {
            chat("g1", "u2@example.org/pc").toUtf8(),
            chat("g2", "u1_1@conference.example.org/u2", "u1_1@example.org", "group",
                 ";attention=1;attentionsender=u2;at=[\"u1\"];ref_uid=g1;ref_body=q;"
                 "ref_src=u1;security=encryption")
                .toUtf8(),
            chat("g3", "u1@example.org/pc", "u2@example.org").toUtf8(),
        };
        QRandomGenerator random(20261217);
        int made = 0;
        for (int i = 0; i < 1500; ++i) {
            const QByteArray text = mutate(seeds[i % 3], random);
            StanzaMessageOptions options;
            options.chat = (i & 1) ? QStringLiteral("u2") : QString();
            options.keep = Keep(i % 3);
            options.writeThrough = (i % 5) != 0;
            options.renameAssistant = (i % 7) == 0;
            const StanzaMessage out = storedMessageFromStanza(QString::fromUtf8(text), options);
            if (!out) continue;
            QVERIFY(!out.uid.isEmpty());
            QCOMPARE(out.message->uniqueId(), out.uid);
            if (out.created) ++made;
        }
        QVERIFY(made > 0);
    }
};

QTEST_GUILESS_MAIN(TestStanzaMessages)
#include "tst_stanzamessages.moc"
