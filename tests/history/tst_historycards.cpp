// The sender's name over the bubble media in a group, and the card of a shared person, group,
// bot or channel: the registry's peer used as it is for a known name (nothing created, nothing
// renamed), a peer of the card's own, never stored, for an unknown one, nothing for an empty
// or foreign name; the kind label, forwarding and the card's fixed greatest width.

#include "HistoryWorld.h"
#include "MediaBench.h"

#include "app/MessageLinks.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryVoteMedia.h"
#include "session/peer/Bot.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "ui/style/style_auto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace MediaBench;

namespace {

QString card(const QString &name, const QString &nickname = QStringLiteral("Mallory"),
             const QString &orvoId = QStringLiteral("mallory01")) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"name", name},
                                                       {"nickname", nickname},
                                                       {"orvoid", orvoId},
                                                       {"photo_thumb_url", "thumb-key"}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

class HistoryCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() {
        _env.reset();
        clearAllImages();
    }
    void cleanup() { Xmpp::peerData()->clear(); }

    void peers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("peer"); // "registry", "own" or "none"
        QTest::addColumn<bool>("forward");
        QTest::newRow("known user") << card("u100") << "Personal Card"
                                    << "registry" << true;
        QTest::newRow("unknown user") << card("u200") << "Personal Card"
                                      << "own" << true;
        QTest::newRow("unknown group") << card("u1_2") << "Group Card"
                                       << "own" << true;
        QTest::newRow("known public bot") << card("bot_public") << "Bot Card"
                                          << "registry" << true;
        QTest::newRow("known bot, not public") << card("bot_private") << "Bot Card"
                                               << "registry" << false;
        QTest::newRow("unknown bot") << card("bot_x") << "Bot Card"
                                     << "own" << true;
        QTest::newRow("unknown channel") << card("news") << "Channel Card"
                                         << "own" << true;
        QTest::newRow("empty name") << card("") << ""
                                    << "none" << false;
        QTest::newRow("outside the alphabet") << card("news<b>") << ""
                                              << "none" << false;
        QTest::newRow("not JSON") << "u100"
                                  << ""
                                  << "none" << false;
    }
    void peers() {
        QFETCH(QString, json);
        QFETCH(QString, label);
        QFETCH(QString, peer);
        QFETCH(bool, forward);
        Xmpp::User storedUser(QStringLiteral("u100"));
        storedUser.setAutoSave(false);
        storedUser.setNickname(QStringLiteral("Stored"));
        Xmpp::User *user = Xmpp::peerData()->addUser(&storedUser, false);
        Xmpp::Bot storedBot(QStringLiteral("bot_public"));
        storedBot.setAutoSave(false);
        storedBot.setIsPublic(true);
        Xmpp::Bot *bot = Xmpp::peerData()->addBot(&storedBot, false);
        Xmpp::Bot storedPrivate(QStringLiteral("bot_private"));
        storedPrivate.setAutoSave(false);
        storedPrivate.setIsPublic(false);
        Xmpp::Bot *privateBot = Xmpp::peerData()->addBot(&storedPrivate, false);

        HistoryContact contact(json);
        QCOMPARE(contact.kindLabel(), label);
        QCOMPARE(contact.canForward(), forward);
        QCOMPARE(contact.canStoreToOrvo(), forward);
        if (peer == "none") {
            QCOMPARE(contact.contentPeer(), nullptr);
        } else if (peer == "registry") {
            QVERIFY(!contact.ownsContentPeer());
            QVERIFY(contact.contentPeer() == user || contact.contentPeer() == bot ||
                    contact.contentPeer() == privateBot);
            // The card's nickname renames nothing.
            QCOMPARE(user->displayName(), QStringLiteral("Stored"));
        } else {
            QVERIFY(contact.ownsContentPeer());
            QCOMPARE(contact.contentPeer()->name(), contact.getName());
            QCOMPARE(contact.contentPeer()->displayName(), QStringLiteral("Mallory"));
            QCOMPARE(contact.contentPeer()->orvoId(), QStringLiteral("mallory01"));
            // Nothing planted in the registry.
            QCOMPARE(Xmpp::peerData()->peer(contact.getName()), nullptr);
        }
    }

    // Never wider than 240 pixels; long names and ids are elided inside.
    void width() {
        const QString json = card("u300", QString(80, 'N'), QString(80, 'i'));
        Hosted hosted(QStringLiteral("card"), false, std::make_unique<HistoryContact>(json), 600);
        QCOMPARE(hosted.media()->maxWidth(), HistoryContact::kMaxWidth);
        QCOMPARE(hosted.media()->W(), HistoryContact::kMaxWidth);
        RecordingPaintDevice device(QSize(800, 400));
        {
            Painter p(&device);
            hosted.media()->draw(p, hosted.item.get(), false);
        }
        bool nickname = false;
        for (const RecordedText &text : device.engine.texts) {
            if (text.text.startsWith("NNN")) {
                nickname = true;
                QVERIFY(QFontMetrics(text.font).horizontalAdvance(text.text) <=
                        HistoryContact::kMaxWidth);
            }
        }
        QVERIFY(nickname);
        QCOMPARE(hosted.media()->inDialogsText("Ann", false, true),
                 QStringLiteral("Annsent you a card"));
    }

    // In a group an incoming file and poll show the sender above their content; the header
    // gives the sender's link, and the content's own hit area starts below it.
    void senderHeader() {
        LinkEnvironment environment;
        TestSupport::ScopedPeerEnvironment useEnvironment(&environment);
        HistoryWorld::World world;
        Xmpp::User passed(QStringLiteral("u7"));
        passed.setAutoSave(false);
        passed.setNickname(QStringLiteral("Annie"));
        Xmpp::peerData()->addUser(&passed, false);
        Xmpp::Group group(QStringLiteral("u1_9"));
        group.setAutoSave(false);
        Xmpp::peerData()->addGroup(&group, false);
        History *history = world.histories->findOrInsert(QStringLiteral("u1_9"), 0);
        QVERIFY(history && history->getPeer() && history->getPeer()->isGroup());

        std::unique_ptr<DocumentData> data(newDocument(QStringLiteral("d"), "r.pdf", 10));
        const QString poll = QStringLiteral(R"({"vote_id":5,"vote_subject":"Lunch?"})");
        std::unique_ptr<HistoryMedia> kinds[] = {std::make_unique<HistoryDocument>(data.get()),
                                                 std::make_unique<HistoryVote>("u1_9", poll)};
        const QString bodyLinks[] = {"DocumentOpenLink", "GroupVoteOpenLink"};
        for (int i = 0; i < 2; ++i) {
            Xmpp::Message *message = world.message(QString::number(i), "u1_9", 1000);
            message->setSrc(QStringLiteral("u7"));
            MediaItem item(message, history);
            QVERIFY(item.displayFromName());
            const int header = st::msgPadding.top() + st::msgNameFont->height;
            item.media = std::move(kinds[i]);
            item.initDimensions();
            item.resize(600);
            QVERIFY(item.height() > header);

            RecordingPaintDevice device(QSize(800, 400));
            {
                Painter p(&device);
                item.media->draw(p, &item, false);
            }
            bool named = false;
            for (const RecordedText &text : device.engine.texts)
                named = named || text.text == "Annie";
            QVERIFY(named);

            TextLinkPtr link;
            HistoryCursorState state = HistoryDefaultCursorState;
            item.media->getState(link, state, st::msgPadding.left() + 2, st::msgPadding.top() + 2,
                                 &item);
            QVERIFY(link);
            QCOMPARE(QString(link->type()), QStringLiteral("SenderLink"));
            link.clear();
            item.media->getState(link, state, st::msgPadding.left() + 2, header + 2, &item);
            QVERIFY(link);
            QCOMPARE(QString(link->type()), bodyLinks[i]);
        }
    }

private:
    // Peers get a link of their own to tell the header's hit apart.
    class SenderLink : public ITextLink {
    public:
        void onClick(Qt::MouseButton) const override {}
        const QLatin1String &type() const override {
            static const QLatin1String name("SenderLink");
            return name;
        }
    };
    class LinkEnvironment : public TestSupport::FakePeerEnvironment {
    public:
        TextLinkPtr peerLink(const QString &) override { return TextLinkPtr(new SenderLink()); }
    };

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryCardsTest)

#include "tst_historycards.moc"
