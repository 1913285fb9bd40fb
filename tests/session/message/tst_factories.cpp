// The message factories: which factory a type has, and what a created message carries
// (chat type and security by the peer's name, burn and attention, the fixed outgoing
// defaults, the attachment only for media kinds).

#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "session/message/MessageFactory.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/FakeClientIdentity.h"
#include "support/fakes/FakeSessionServices.h"

#include <QDateTime>
#include <QtTest/QtTest>

#include <memory>

using Xmpp::Attachment;
using Xmpp::Message;
using Xmpp::MessageFactory;

namespace {

// Takes one message through the whole factory path: look-up by type, peer, content, then the
// caller's extra settings. fill runs last, so it can replace what was set before it. The result is
// null when the type has no factory, so a caller that does not know this beforehand must test the
// pointer.
std::unique_ptr<Message> create(Message::ChatMessageType type, const QString &with,
                                const std::function<void(MessageFactory &)> &fill = {}) {
    std::unique_ptr<MessageFactory> factory(MessageFactory::factoryByType(type));
    if (!factory) return nullptr;
    factory->setWith(with);
    factory->setContent(QStringLiteral("content"));
    if (fill) fill(*factory);
    // The factory is deleted when this function returns, so the message must not depend on it
    // afterwards. Ownership of the message goes to the caller.
    return std::unique_ptr<Message>(factory->create());
}

// Sets two fields so that the result differs from a default Attachment. factoryByType() needs that
// difference to tell a copied attachment from an ignored one.
Attachment picture() {
    Attachment a;
    a.setSourceKey(QStringLiteral("cloud-key"));
    a.setMimeType(QStringLiteral("image/png"));
    return a;
}

} // namespace

// The fakes live as long as the test object. Members are destroyed in reverse order, so each
// Scoped object, declared after the fake it points to, ends before that fake does.
class TestFactories : public QObject {
    Q_OBJECT

    TestSupport::TempWorkingDir dir;
    TestSupport::FakeClientIdentity identity;
    TestSupport::ScopedClientIdentity useIdentity{&identity};
    TestSupport::FakeSessionServices services{QStringLiteral("u1"), QStringLiteral("example.com")};
    TestSupport::ScopedSessionServices useServices{&services};

private slots:
    // Qt Test calls this before each test function and again before each data row. The burn mode
    // that idTimeAndBurn() switches on is therefore off again when attention() starts.
    void init() {
        Xmpp::setSelf(QStringLiteral("u1"));
        Xmpp::setCustomerServer(QString());
        cSetSecurityMode(false);
        cSetBurnMode(false);
    }
    void cleanupTestCase() { Xmpp::setSelf(QString()); }

    // Where exists is false, copiesAttachment is never compared, because the test returns before
    // it gets there.
    void factoryByType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("copiesAttachment");
        QTest::newRow("Unknown") << int(Message::Unknown) << false << false;
        QTest::newRow("Text") << int(Message::Text) << true << false;
        QTest::newRow("Audio") << int(Message::Audio) << true << true;
        QTest::newRow("Image") << int(Message::Image) << true << true;
        QTest::newRow("Video") << int(Message::Video) << true << true;
        QTest::newRow("File") << int(Message::File) << true << true;
        QTest::newRow("Tips") << int(Message::Tips) << true << false;
        QTest::newRow("Card") << int(Message::Card) << true << false;
        QTest::newRow("GroupVote") << int(Message::GroupVote) << false << false;
        QTest::newRow("GroupReview") << int(Message::GroupReview) << false << false;
        QTest::newRow("ChannelArticle") << int(Message::ChannelArticle) << true << false;
        QTest::newRow("Share") << int(Message::Share) << true << false;
        // 12 and -1 are cast to the enum as they are. The look-up must answer them with null and
        // must not fall back to some default factory.
        QTest::newRow("out of range") << 12 << false << false;
        QTest::newRow("negative") << -1 << false << false;
    }
    void factoryByType() {
        QFETCH(int, type);
        QFETCH(bool, exists);
        QFETCH(bool, copiesAttachment);
        // The attachment is offered to every type, including those that must drop it. A false in
        // the last column therefore means ignored, not merely never set.
        const auto m = create(Message::ChatMessageType(type), "u2",
                              [](MessageFactory &f) { f.setAttachment(picture()); });
        QCOMPARE(bool(m), exists);
        if (!m) return;
        QCOMPARE(int(m->type()), type);
        QCOMPARE(m->attachment() == picture(), copiesAttachment);
        // Being unequal to picture() would also hold for a half-copied attachment. Comparing with
        // a default one rules that out.
        if (!copiesAttachment) QCOMPARE(m->attachment(), Attachment());
        // The outgoing defaults of every kind.
        QCOMPARE(m->content(), QString("content"));
        QCOMPARE(m->src(), QString("u1"));
        QCOMPARE(m->with(), QString("u2"));
        QCOMPARE(m->dir(), Message::Send);
        QCOMPARE(m->state(), Message::Inprogress);
        QCOMPARE(m->readState(), Message::Unread);
        QVERIFY(!m->getReplyState());
    }

    // With security mode on, users and groups are secured, while the assistant, bots and channels
    // are not. With it off, the user row is not secured either.
    void chatTypeAndSecurity_data() {
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("assistant"); // the synchronised assistant name
        QTest::addColumn<bool>("securityMode");
        QTest::addColumn<int>("chatType");
        QTest::addColumn<bool>("secure");
        QTest::newRow("user, security on") << "u42"
                                           << "" << true << int(Message::SingleChat) << true;
        QTest::newRow("user, security off") << "u42"
                                            << "" << false << int(Message::SingleChat) << false;
        QTest::newRow("group") << "u1_1700000000"
                               << "" << true << int(Message::GroupChat) << true;
        QTest::newRow("assistant") << "customerservice"
                                   << "" << true << int(Message::SingleChat) << false;
        // helpdesk counts as the assistant because the row also passes that name to
        // setCustomerServer(). The outcome is the same as for customerservice: a single chat
        // without security.
        QTest::newRow("assistant of another name")
            << "helpdesk"
            << "helpdesk" << true << int(Message::SingleChat) << false;
        // u77 fits both rules. Security stays on, which shows that the user rule wins; were the
        // assistant rule applied first, secure would be false.
        QTest::newRow("assistant named like a user: the user test first")
            << "u77"
            << "u77" << true << int(Message::SingleChat) << true;
        QTest::newRow("bot") << "bot_9"
                             << "" << true << int(Message::BotChat) << false;
        QTest::newRow("channel") << "news"
                                 << "" << true << int(Message::ChannelChat) << false;
        QTest::newRow("no peer name") << ""
                                      << "" << true << int(Message::SingleChat) << true;
    }
    void chatTypeAndSecurity() {
        QFETCH(QString, with);
        QFETCH(QString, assistant);
        QFETCH(bool, securityMode);
        QFETCH(int, chatType);
        QFETCH(bool, secure);
        // Both settings are global and must be in place before create(), since the message gets
        // its chat type and security there.
        Xmpp::setCustomerServer(assistant);
        cSetSecurityMode(securityMode);
        const auto m = create(Message::Text, with);
        QCOMPARE(int(m->chatType()), chatType);
        QCOMPARE(m->security(), secure);
    }

    void idTimeAndBurn() {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto fresh = create(Message::Text, "u2");
        const auto second = create(Message::Text, "u2");
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(fresh->uniqueId().startsWith("uid-"));
        // Both messages may be made within the same millisecond, so the time alone would not be
        // enough to keep their ids apart.
        QVERIFY(fresh->uniqueId() != second->uniqueId());
        // The clock was read before and after both messages were made, so the bounds are exact and
        // need no tolerance.
        QVERIFY(fresh->timestampUint() >= quint64(before));
        QVERIFY(fresh->timestampUint() <= quint64(after));
        QCOMPARE(fresh->burnType(), Message::BurnNever);

        // The mode affects messages created from here on; fresh was already built with BurnNever.
        // The id given through the factory must replace the generated one with the uid- prefix.
        cSetBurnMode(true);
        const auto given =
            create(Message::Image, "u2", [](MessageFactory &f) { f.setUniqueID("given-id"); });
        QCOMPARE(given->uniqueId(), QString("given-id"));
        QCOMPARE(given->burnType(), Message::BurnShould);
    }

    // Both messages go to the same group, so the two flags set on the second are the only
    // difference between them.
    void attention() {
        const auto plain = create(Message::Text, "u1_1700000000");
        QVERIFY(!plain->attention());
        QVERIFY(plain->attentioner().isEmpty());
        QVERIFY(!plain->topIsRead());
        const auto flagged = create(Message::Text, "u1_1700000000", [](MessageFactory &f) {
            f.setAttention(true);
            f.setReplyState(true);
        });
        QVERIFY(flagged->attention());
        QCOMPARE(flagged->attentioner(), QString("u1@example.com"));
        QVERIFY(flagged->topIsRead());
        // The factory records the reply state; the caller sets it on the message.
        QVERIFY(!flagged->getReplyState());
    }
};

// The moc include below is needed because a Q_OBJECT class is defined in a .cpp file. Without it
// the meta-object code is missing and the program does not link.
QTEST_GUILESS_MAIN(TestFactories)
#include "tst_factories.moc"
