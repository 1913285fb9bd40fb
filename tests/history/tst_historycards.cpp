// The sender's name over the bubble media in a group, and the card of a shared person, group,
// bot or channel: the registry's peer used as it is for a known name (nothing created, nothing
// renamed), a peer of the card's own, never stored, for an unknown one, nothing for an empty
// or foreign name; the kind label, forwarding, the default photo and the card's fixed greatest
// width; the link preview and share cards: the member's name over them in a group, the
// picture's room, the URL's hover, the fields' order and line caps, the share card's links.

#include "HistoryWorld.h"
#include "MediaBench.h"

#include "app/DefaultAvatars.h"
#include "app/MediaRegistries.h"
#include "app/MessageLinks.h"
#include "app/apputils.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryVoteMedia.h"
#include "history/HistoryWebPageMedia.h"
#include "session/peer/Bot.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/ImageBytes.h"
#include "support/RecordingPaintDevice.h"
#include "support/SessionFixture.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>

using namespace MediaBench;

namespace {

// Builds the JSON text of a contact card. Most tests vary only the name; peers() compares a card's
// own peer with the default nickname and id given here, so the defaults and those checks must
// change together.
QString card(const QString &name, const QString &nickname = QStringLiteral("Mallory"),
             const QString &orvoId = QStringLiteral("mallory01")) {
    // The photo address is the same in each card, so a card with a usable name has a photo to
    // show. contactPhoto() relies on this for its "unknown user" row.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"name", name},
                                                       {"nickname", nickname},
                                                       {"orvoid", orvoId},
                                                       {"photo_thumb_url", "thumb-key"}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// Most tests follow one path: build a media object, have the bench or a MediaItem lay it out,
// paint it on a RecordingPaintDevice, then assert on the recorded texts, pixmaps and fills instead
// of on pixels. The widget environment is shared by the whole run, while the peer registry is
// emptied between tests.
class HistoryCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _env = std::make_unique<TestSupport::WidgetTestEnv>(); }
    void cleanupTestCase() {
        _env.reset();
        clearAllImages();
    }
    // Qt Test calls this after each test function and after each data row. A peer registered by
    // one row therefore can't make a name known to the next, which the rows expecting an unknown
    // name depend on.
    void cleanup() { Xmpp::peerData()->clear(); }

    // The name alone decides the expected kind in these rows: "u200" is a person, "u1_2" with its
    // underscore a group, "bot_x" a bot, and "news", which has none of these forms, a channel.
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
        // The one row with a peer that still refuses forwarding: the registry says this bot is not
        // public. The unknown bot in the next row has no such record, and its card may be
        // forwarded.
        QTest::newRow("known bot, not public") << card("bot_private") << "Bot Card"
                                               << "registry" << false;
        QTest::newRow("unknown bot") << card("bot_x") << "Bot Card"
                                     << "own" << true;
        QTest::newRow("unknown channel") << card("news") << "Channel Card"
                                         << "own" << true;
        QTest::newRow("empty name") << card("") << ""
                                    << "none" << false;
        // The angle brackets make the whole name invalid. It must not fall through to the channel
        // kind, as plain "news" does in the row above.
        QTest::newRow("outside the alphabet") << card("news<b>") << ""
                                              << "none" << false;
        // The text equals the name of a registered user, yet it is no JSON object, so the card
        // gets no name from it and must not find that user.
        QTest::newRow("not JSON") << "u100"
                                  << ""
                                  << "none" << false;
    }
    // Registers the same three peers for each row, builds the row's card and checks its label, its
    // permissions and where its peer came from.
    void peers() {
        QFETCH(QString, json);
        QFETCH(QString, label);
        QFETCH(QString, peer);
        QFETCH(bool, forward);
        Xmpp::User storedUser(QStringLiteral("u100"));
        storedUser.setAutoSave(false);
        storedUser.setNickname(QStringLiteral("Stored"));
        // The pointer returned by the registry is kept, not the address of the local object,
        // because the checks below compare the card's peer with what the registry itself hands
        // out.
        Xmpp::User *user = Xmpp::peerData()->addUser(&storedUser, false);
        Xmpp::Bot storedBot(QStringLiteral("bot_public"));
        storedBot.setAutoSave(false);
        storedBot.setIsPublic(true);
        Xmpp::Bot *bot = Xmpp::peerData()->addBot(&storedBot, false);
        Xmpp::Bot storedPrivate(QStringLiteral("bot_private"));
        storedPrivate.setAutoSave(false);
        storedPrivate.setIsPublic(false);
        Xmpp::Bot *privateBot = Xmpp::peerData()->addBot(&storedPrivate, false);

        // The registry is filled before the card exists, so a known name is found whether the card
        // looks it up in its constructor or later.
        HistoryContact contact(json);
        QCOMPARE(contact.kindLabel(), label);
        QCOMPARE(contact.canForward(), forward);
        // One column serves both permissions: in each row a card that can be forwarded can also be
        // stored, and one that can't be forwarded can't be stored.
        QCOMPARE(contact.canStoreToOrvo(), forward);
        if (peer == "none") {
            QCOMPARE(contact.contentPeer(), nullptr);
        } else if (peer == "registry") {
            QVERIFY(!contact.ownsContentPeer());
            // Compares pointers, not names: a copy with equal fields would fail, since the card
            // has to show the registry's live object.
            QVERIFY(contact.contentPeer() == user || contact.contentPeer() == bot ||
                    contact.contentPeer() == privateBot);
            // The card's nickname renames nothing.
            QCOMPARE(user->displayName(), QStringLiteral("Stored"));
        } else {
            QVERIFY(contact.ownsContentPeer());
            // A peer of the card's own is filled from the JSON alone: its name is the card's name,
            // and its nickname and id are the defaults of card().
            QCOMPARE(contact.contentPeer()->name(), contact.getName());
            QCOMPARE(contact.contentPeer()->displayName(), QStringLiteral("Mallory"));
            QCOMPARE(contact.contentPeer()->orvoId(), QStringLiteral("mallory01"));
            // Nothing planted in the registry.
            QCOMPARE(Xmpp::peerData()->peer(contact.getName()), nullptr);
        }
    }

    // A group's card asks the server about the group, once; other cards ask nothing.
    void groupSearch() {
        TestSupport::SessionFixture fixture;
        fixture.clientState = 2;
        // The personal card comes first, while the log of requests is still empty, so the single
        // request counted after the second card can only come from the group's card. Neither card
        // is painted: building it is enough to send the request.
        HistoryContact user(card("u300"));
        QCOMPARE(fixture.iqs().size(), 0);
        HistoryContact group(card("u1_77"));
        QCOMPARE(fixture.iqs().size(), 1);
        // The request body is base64 text, so it is decoded before the group's name is searched in
        // it. The XML is only printed when the check fails.
        QVERIFY2(QByteArray::fromBase64(fixture.iqs().first().req.toLatin1()).contains("u1_77"),
                 qPrintable(fixture.iqs().first().xml));
        // Asking the server changes nothing about ownership: the group is not in the registry, so
        // the card still holds its own peer.
        QVERIFY(group.ownsContentPeer());
    }

    // Without a peer the card shows the default photo 1; a peer shows its own photo, circled.
    void contactPhoto_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("defaultPhoto");
        QTest::newRow("empty name") << card("") << true;
        QTest::newRow("not JSON") << "u100" << true;
        // The name is valid and card() adds a photo address, so the peer's photo is expected here
        // and not the default one.
        QTest::newRow("unknown user with a photo") << card("u200") << false;
    }
    void contactPhoto() {
        QFETCH(QString, json);
        QFETCH(bool, defaultPhoto);
        TestSupport::FakePeerEnvironment environment;
        // Declared before the card, so that it is uninstalled only after the card has been
        // destroyed; locals go in reverse order.
        TestSupport::ScopedPeerEnvironment useEnvironment(&environment);
        Hosted hosted(QStringLiteral("k"), false, std::make_unique<HistoryContact>(json));
        RecordingPaintDevice device(QSize(800, 400));
        {
            // The painter lives in a block of its own, so painting has ended before the recorded
            // lists are read. The other tests do the same.
            Painter p(&device);
            hosted.media()->draw(p, hosted.item.get(), false);
        }
        const int side = int(st::mediaThumbSize);
        QList<qint64> photos;
        for (const RecordedPixmap &pixmap : device.engine.pixmaps) {
            // The photo is recognised by its target, a square of st::mediaThumbSize; pixmaps of
            // other sizes are not counted.
            if (pixmap.target.size() == QSizeF(side, side)) photos << pixmap.cacheKey;
        }
        QCOMPARE(photos.size(), 1);
        // Equal cache keys mean the same pixmap data. Comparing the result with the column tests
        // both directions: the default photo must be used in the first two rows and must not be
        // used in the third.
        QCOMPARE(photos.first() == userDefPhoto(1)->pixRounded(side, side).cacheKey(),
                 defaultPhoto);
        // Default photo 0 would be wrong in all three rows, so this check does not depend on the
        // column.
        QVERIFY(photos.first() != userDefPhoto(0)->pixRounded(side, side).cacheKey());
    }

    // Never wider than 240 pixels; long names and ids are elided inside.
    void width() {
        // Eighty letters in both the nickname and the id are far more than the card can hold, so
        // the cap and not the text decides the width.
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
            // Elision keeps the beginning of the nickname, so its first letters still identify it.
            // The flag makes the test fail if no such text was painted, where the loop alone would
            // pass without checking anything.
            if (text.text.startsWith("NNN")) {
                nickname = true;
                QVERIFY(QFontMetrics(text.font).horizontalAdvance(text.text) <=
                        HistoryContact::kMaxWidth);
            }
        }
        QVERIFY(nickname);
        QCOMPARE(hosted.media()->inDialogsText("Ann", false, true),
                 QStringLiteral("Ann sent you a card"));
    }

    // A card in a group, sent by a member whose name carries her department, in a 1278-pixel
    // window: the card stays 240 pixels wide; the sender's name over it is measured in the
    // font it is drawn in, so one that fits there is whole even where the bold name font
    // would not fit it, and a longer one gives up the end of its organisation prefix, keeps
    // the member's own name and never runs past the card.
    void namesCutOnlyWithoutRoom_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("whole");
        // The empty group is a signal to the test to choose the group and the nickname itself,
        // because which name fits depends on the metrics of the fonts in use.
        QTest::newRow("fits in the drawn font only") << QString() << true;
        QTest::newRow("longer than the card")
            << QStringLiteral("Analytical Engine Engineering and Research") << false;
    }
    void namesCutOnlyWithoutRoom() {
        QFETCH(QString, group);
        QFETCH(bool, whole);
        // The name may take the card's width less the padding on both sides; this is the limit
        // used in the search below.
        const int room =
            HistoryContact::kMaxWidth - st::mediaPadding.left() - st::mediaPadding.right();
        QString nickname = QStringLiteral("Ada Lovelace");
        if (group.isEmpty()) {
            // A beginning of a long name that fits in the drawn font by the elider's own
            // measure, where the bold name font has no room for it.
            group = QStringLiteral("Engineering");
            const QString prefix = group + QStringLiteral(" - ");
            // The prefix is measured together with the nickname, as the header shows them as one
            // text, for example "Engineering - Ada".
            const auto fits = [&](const QString &text, const style::Font &font) {
                return App::stringWidthByFont(prefix + text, font) <= room;
            };
            nickname.clear();
            // Tries ever longer beginnings until one fits in the drawn font but not in the bold
            // one. With 220 pixels of room, a text of 216 pixels in the first font and 223 in the
            // second would be taken. One added letter can jump over that narrow window, so several
            // names are offered. Once a nickname is set, the inner condition ends the search for
            // the remaining names too.
            for (const QString &full : {QStringLiteral("Augusta Ada King-Noel, Countess"),
                                        QStringLiteral("Ada Lovelace of the Analytical Engine"),
                                        QStringLiteral("Mary Somerville and Ada Lovelace")}) {
                for (int n = 1; n <= full.size() && nickname.isEmpty(); ++n) {
                    if (fits(full.left(n), st::profileListNameFont) &&
                        !fits(full.left(n), st::msgNameFont))
                        nickname = full.left(n);
                }
            }
            // Stops with a clear message when no candidate qualifies; an empty nickname would
            // leave the row testing something else.
            QVERIFY2(!nickname.isEmpty(), "no name fits in the drawn font only");
        }
        // Built only now because its constructor registers the member with the nickname and group
        // found above.
        GroupWithMember chats(nickname, group);
        const QString name = group + QStringLiteral(" - ") + nickname;
        History *history = chats.world.histories->findOrInsert(QStringLiteral("u1_9"), 0);
        Xmpp::Message *message = chats.world.message(QStringLiteral("c"), "u1_9", 1000);
        // The chat is the group, so the person who wrote the message has to be named separately;
        // the header takes its name from this member.
        message->setSrc(QStringLiteral("u7"));
        MediaItem item(message, history);
        // A precondition of the test: without a displayed sender there is no header to measure.
        QVERIFY(item.displayFromName());
        // The shared person is someone other than the sender, and none of the card's texts begins
        // like the sender's name, so the search by first letters below finds the header alone.
        item.media = std::make_unique<HistoryContact>(
            card("u8", QStringLiteral("Charles Babbage"), QStringLiteral("babbage")));
        // Natural dimensions are computed first, then the item is fitted to a width. The other
        // tests with a MediaItem keep this order too.
        item.initDimensions();
        item.resize(928);
        QCOMPARE(item.media->W(), HistoryContact::kMaxWidth);
        RecordingPaintDevice device(QSize(1400, 400));
        {
            Painter p(&device);
            item.media->draw(p, &item, false);
        }
        QStringList names;
        for (const RecordedText &text : device.engine.texts) {
            // The card is painted at the origin, so its width is also its right edge. Each
            // recorded text has to end before it, not just the name.
            QVERIFY2(text.position.x() + QFontMetrics(text.font).horizontalAdvance(text.text) <=
                         item.media->W(),
                     qPrintable(text.text));
            // Two letters are enough to find the header and survive a cut, since the prefix loses
            // its end and not its beginning.
            if (text.text.startsWith(name.left(2))) names << text.text;
        }
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first() == name, whole);
        // A cut name reads like "Analytical Eng...Ada Lovelace": the separator goes with the lost
        // end of the prefix, and the nickname follows the dots directly. A whole name has no dots,
        // hence the second condition.
        QVERIFY2(names.first().endsWith(QStringLiteral("...") + nickname) || whole,
                 qPrintable(names.first()));
    }

    // In a group an incoming file and poll show the sender above their content; the header
    // gives the sender's link, and the content's own hit area starts below it.
    void senderHeader() {
        // Runs the same checks over a file and a poll: the name is painted, a point in the header
        // gives the sender's link, and a point just below it gives the link of the content.
        GroupWithMember chats;
        HistoryWorld::World &world = chats.world;
        History *history = world.histories->findOrInsert(QStringLiteral("u1_9"), 0);
        QVERIFY(history && history->getPeer() && history->getPeer()->isGroup());

        // Declared before the array of media, so the data outlives the HistoryDocument that is
        // given a bare pointer to it.
        std::unique_ptr<DocumentData> data(newDocument(QStringLiteral("d"), "r.pdf", 10));
        const QString poll = QStringLiteral(R"({"vote_id":5,"vote_subject":"Lunch?"})");
        std::unique_ptr<HistoryMedia> kinds[] = {std::make_unique<HistoryDocument>(data.get()),
                                                 std::make_unique<HistoryVote>("u1_9", poll)};
        // Runs parallel to the array above: entry i is the link expected from the body of media i,
        // so the two must keep the same order.
        const QString bodyLinks[] = {"DocumentOpenLink", "GroupVoteOpenLink"};
        for (int i = 0; i < 2; ++i) {
            Xmpp::Message *message = world.message(QString::number(i), "u1_9", 1000);
            message->setSrc(QStringLiteral("u7"));
            MediaItem item(message, history);
            QVERIFY(item.displayFromName());
            // The header is the top padding plus one line of the name font. With a padding of 8
            // and a line of 18 it ends at 26, and the two probes below fall at 10 and 28.
            const int header = st::msgPadding.top() + st::msgNameFont->height;
            // Moved out of the array, so each media is used in one pass only and is destroyed with
            // the item at the end of it.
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
            // Cleared so that the sender's link can't be mistaken for a result of the second probe
            // if that probe sets nothing.
            link.clear();
            item.media->getState(link, state, st::msgPadding.left() + 2, header + 2, &item);
            QVERIFY(link);
            QCOMPARE(QString(link->type()), bodyLinks[i]);
        }
    }

    // ---- Web page and share cards ----

    // In a group the member's name heads an incoming link preview or share card, in a line
    // of its own that the card's height counts; outgoing cards and one-to-one chats have none.
    void cardNickInGroup_data() {
        // The name is expected only where the chat is a group and the message is incoming; each
        // other row breaks one of the two conditions.
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("nick");
        QTest::newRow("link preview, group, incoming") << false << true << false << true;
        QTest::newRow("link preview, group, outgoing") << false << true << true << false;
        QTest::newRow("link preview, one-to-one") << false << false << false << false;
        QTest::newRow("share, group, incoming") << true << true << false << true;
        QTest::newRow("share, group, outgoing") << true << true << true << false;
    }
    void cardNickInGroup() {
        QFETCH(bool, share);
        QFETCH(bool, group);
        QFETCH(bool, out);
        QFETCH(bool, nick);
        GroupWithMember chats;
        HistoryWorld::World &world = chats.world;
        // The one-to-one chat is with the same registered member, so a missing name there is due
        // to the kind of chat and not to an unknown person.
        const QString chat = group ? QStringLiteral("u1_9") : QStringLiteral("u7");
        History *history = world.histories->findOrInsert(chat, 0);
        QVERIFY(history);
        // Makes the same card under different ids. It has no picture addresses, so pictures can't
        // add to the height and the name line is the only difference to measure.
        const auto makeCard = [share](const QString &id) -> std::unique_ptr<HistoryMedia> {
            auto *data = new WebPageData(id, WebPageArticle, "https://example.org/a", QString(),
                                         "Example", "A title", "A description", QString(), 0);
            if (share) return std::make_unique<HistoryShare>("{}", data);
            return std::make_unique<HistoryWebPage>(data);
        };

        Xmpp::Message *message = world.message(QStringLiteral("c1"), chat, 1000,
                                               out ? Xmpp::Message::Send : Xmpp::Message::Recv);
        // Only an incoming message gets a sender; an outgoing one is the user's own.
        if (!out) message->setSrc(QStringLiteral("u7"));
        MediaItem item(message, history);
        item.media = makeCard(QStringLiteral("c1"));
        item.initDimensions();
        const int height = item.resize(600);
        // The same card outside any chat, for its height without a name line.
        Hosted alone(QStringLiteral("c2"), out, makeCard(QStringLiteral("c2")));
        // The expected extra height: one line of the drawn name font plus the top padding. With 16
        // and 8, an incoming group card would be 24 pixels higher than the same card alone.
        const int nameLine = st::profileListNameFont->height + st::msgPadding.top();
        QCOMPARE(height - alone.item->height(), nick ? nameLine : 0);

        RecordingPaintDevice device(QSize(800, 600));
        {
            Painter p(&device);
            item.media->draw(p, &item, false);
        }
        QStringList texts;
        for (const RecordedText &text : device.engine.texts) texts << text.text;
        QCOMPARE(texts.count(QStringLiteral("Annie")), nick ? 1 : 0);
        if (nick) {
            // Here "lowest" is the smallest y among the other texts, so the topmost of them, as y
            // grows downwards. It starts above any real position so that the first text replaces
            // it.
            qreal nickY = 0, lowest = 1e9;
            for (const RecordedText &text : device.engine.texts) {
                if (text.text == "Annie") nickY = text.position.y();
                else lowest = qMin(lowest, text.position.y());
            }
            QVERIFY(nickY < lowest);
        }
    }

    // No room for the picture until it has arrived; the first paint after that asks for a
    // new layout through the event loop, never inside the paint, and the next layout makes
    // the room. Only an https picture is fetched.
    void webPagePicture_data() {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("https") << "https://img.example.org/p.png" << true;
        QTest::newRow("plain http") << "http://img.example.org/p.png" << false;
        QTest::newRow("no address") << "" << false;
    }
    void webPagePicture() {
        QFETCH(QString, icon);
        QFETCH(bool, fetched);
        // Installed before the card is made, so that a request for the picture reaches the fake,
        // which keeps each load for the test to finish by hand.
        TestSupport::FakeCloudImageLoaders loaders;
        TestSupport::ScopedCloudImageLoaders useLoaders(&loaders);
        // Takes the place of the real content and notes each request for a new layout. It is
        // declared before the item, so it is still there when the item is destroyed.
        ResizeRecorder recorder;
        ScopedContent useContent(&recorder);
        HistoryWorld::World world;
        world.addUser(QStringLiteral("u5"));
        History *history = world.histories->findOrInsert(QStringLiteral("u5"), 0);
        auto *item = new MediaItem(world.message(QStringLiteral("w1"), "u5", 1000), history);
        item->media = std::make_unique<HistoryWebPage>(
            new WebPageData(QStringLiteral("w1"), WebPageArticle, "https://example.org/a", icon,
                            "Example", "A title", "A description", QString(), -1));
        std::unique_ptr<MediaItem> owned(item);
        QCOMPARE(::regItem(QStringLiteral("u5"), item, false), item);
        auto *card = static_cast<HistoryWebPage *>(item->media.get());
        QVERIFY(!card->isDisplayed());
        // The height without the picture, the base for the comparison after it has arrived.
        const int before = item->resize(600);
        QVERIFY(!card->pictureCounted());

        TestSupport::FakeCloudImageLoad *load = nullptr;
        for (const auto &made : loaders.loaders) {
            // The load is looked up by its address. For the two rows that may not fetch, no load
            // with that address may exist.
            if (made->second == icon) load = made.get();
        }
        QCOMPARE(load != nullptr, fetched);
        // Nothing can arrive in these rows, so the test ends with the check that the card has no
        // picture at all.
        if (!fetched) {
            QVERIFY(card->picture()->isNull());
            return;
        }
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // Delivers the encoded picture by hand, so the arrival falls exactly between the first
        // layout and the first paint.
        load->finish(TestSupport::encodedImage(picture, "PNG"));
        RecordingPaintDevice device(QSize(800, 600));
        {
            Painter p(&device);
            card->draw(p, item, false);
        }
        QCOMPARE(recorder.resized.size(), 0); // not inside the paint
        // The request was only queued by the paint, and this macro runs the event loop until it is
        // delivered. A request made inside the paint would already have failed the line above.
        QTRY_COMPARE(recorder.resized.size(), 1);
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(recorder.resized.first(), static_cast<AnimatedGifItem *>(item));
        // The new layout adds exactly the picture's room: a card of 90 pixels would now be 250.
        QCOMPARE(item->resize(600), before + 160);
        QVERIFY(card->pictureCounted());
        {
            // Paints again now that the room is counted. This must ask for nothing more, or each
            // paint would lead to another layout; the events are processed so that a queued
            // request would show up in the count.
            Painter p(&device);
            card->draw(p, item, false);
        }
        QCoreApplication::processEvents();
        QCOMPARE(recorder.resized.size(), 1);
    }

    // The URL is underlined only while the card's link is hovered; the record leaves the
    // registry's map with the card.
    void webPageUrl() {
        // The pointer is kept for the registry checks. After the card is gone it serves only as a
        // key and is not dereferenced.
        auto *data =
            new WebPageData(QStringLiteral("w2"), WebPageArticle, "https://example.org/a",
                            QString(), "Example", "A title", "A description", QString(), 0);
        // Held by a pointer so that the card can be destroyed in the middle of the test.
        auto hosted = std::make_unique<Hosted>(QStringLiteral("w2"), false,
                                               std::make_unique<HistoryWebPage>(data));
        QVERIFY(hosted->media()->isDisplayed());
        hosted->media()->regItem(hosted->item.get());
        QVERIFY(App::webPageItems()->contains(data));
        TextLinkPtr link;
        HistoryCursorState state = HistoryDefaultCursorState;
        // The photo skip and the top padding lead to the top of the URL's line; two more pixels
        // put the point inside it.
        const int urlY = int(st::webPagePhotoSkip) + st::msgPadding.top() + 2;
        hosted->media()->getState(link, state, int(st::webPageLeft) + 2, urlY, hosted->item.get());
        QVERIFY(link);
        QCOMPARE(QString(link->type()), QStringLiteral("TextLink"));
        QCOMPARE(state, HistoryInTextCursorState);
        // Repaints the card and returns 1 for an underlined URL, 0 for a plain one and -1 if no
        // URL was painted, so that a missing line can't pass for a plain one.
        const auto urlUnderlined = [&] {
            RecordingPaintDevice device(QSize(800, 600));
            {
                Painter p(&device);
                hosted->media()->draw(p, hosted->item.get(), false);
            }
            for (const RecordedText &text : device.engine.texts) {
                if (text.text.startsWith("https://")) return text.font.underline() ? 1 : 0;
            }
            return -1;
        };
        QCOMPARE(urlUnderlined(), 0);
        // The hovered link is state shared by the program, not held by the card, so the card only
        // shows the change at its next paint. It is set back to none below, before the card goes.
        setTextlnkOver(link);
        QCOMPARE(urlUnderlined(), 1);
        setTextlnkOver(TextLinkPtr());
        QCOMPARE(urlUnderlined(), 0);
        hosted.reset();
        QVERIFY(!App::webPageItems()->contains(data));
    }

    // URL, site, title and description in that order; the title held to three lines and the
    // description to two, each cut with an ellipsis.
    void webPageFields() {
        // Forty repetitions overflow the line caps of both fields, and the repeated word lets each
        // wrapped line be assigned to its field.
        const QString title = QString("alpha ").repeated(40).trimmed();
        const QString description = QString("omega ").repeated(40).trimmed();
        Hosted hosted(QStringLiteral("w3"), false,
                      std::make_unique<HistoryWebPage>(new WebPageData(
                          QStringLiteral("w3"), WebPageArticle, "https://example.org/a", QString(),
                          "Example", title, description, QString(), 0)));
        RecordingPaintDevice device(QSize(800, 600));
        {
            Painter p(&device);
            hosted.media()->draw(p, hosted.item.get(), false);
        }
        QStringList order;
        QList<qreal> ys;
        QStringList titleLines, descriptionLines;
        // Sorts the painted texts into the four fields by their content and skips the others, such
        // as the time.
        for (const RecordedText &text : device.engine.texts) {
            QString field;
            if (text.text.startsWith("https://")) {
                field = "url";
            } else if (text.text == "Example") {
                field = "site";
            } else if (text.text.contains("alpha")) {
                field = "title";
                titleLines << text.text;
            } else if (text.text.contains("omega")) {
                field = "description";
                descriptionLines << text.text;
            } else {
                continue;
            }
            // Neighbouring lines of one field count once, so three title lines give one entry. A
            // field that came back later would be added again and break the comparison.
            if (order.isEmpty() || order.last() != field) order << field;
            ys << text.position.y();
        }
        QCOMPARE(order, QStringList({"url", "site", "title", "description"}));
        // The positions are in painting order, so this ties that order to the places on the card:
        // no line may lie above one painted before it.
        QVERIFY(std::is_sorted(ys.begin(), ys.end()));
        QCOMPARE(titleLines.size(), 3);
        QCOMPARE(descriptionLines.size(), 2);
        // Accepts three dots as well as the single ellipsis character, since the cut may be
        // written either way.
        const auto ellipsis = [](const QString &line) {
            return line.endsWith("...") || line.endsWith(QChar(0x2026));
        };
        QVERIFY2(ellipsis(titleLines.last()), qPrintable(titleLines.last()));
        QVERIFY2(ellipsis(descriptionLines.last()), qPrintable(descriptionLines.last()));
    }

    // Checks the share card as a whole: its text in the chat list, the fetching of both pictures,
    // the area that opens the page, and the footer with the picture alone or the app name alone.
    void share() {
        TestSupport::FakeCloudImageLoaders loaders;
        TestSupport::ScopedCloudImageLoaders useLoaders(&loaders);
        // The app name is left empty on purpose, so the footer holds nothing but its picture.
        auto *data = new WebPageData(QStringLiteral("s1"), WebPageArticle, "https://example.org/s",
                                     "https://img.example.org/main.png", QString(), "Shared page",
                                     "What it is about", "https://img.example.org/foot.png", 0);
        Hosted hosted(QStringLiteral("s1"), true, std::make_unique<HistoryShare>("{}", data));
        // The second argument decides the prefix: with true the title stands alone, with false the
        // given name goes before it.
        QCOMPARE(hosted.media()->inDialogsText("Ann", true, true),
                 QStringLiteral("[Share]Shared page"));
        QCOMPARE(hosted.media()->inDialogsText("Ann", false, true),
                 QStringLiteral("Ann: [Share]Shared page"));
        // One load for the main picture and one for the footer's; both have been asked for before
        // the first paint.
        QCOMPARE(loaders.loaders.size(), size_t(2));
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        // Both pictures are delivered before painting, so the footer check below does not depend
        // on timing.
        for (const auto &load : loaders.loaders)
            load->finish(TestSupport::encodedImage(picture, "PNG"));

        const int left = int(st::webPageLeft);
        // Returns the type of the link at a height, or an empty string where there is none. Each
        // call starts with a fresh link, so no earlier hit is carried over.
        const auto linkAt = [&](int y) {
            TextLinkPtr link;
            HistoryCursorState state = HistoryDefaultCursorState;
            hosted.media()->getState(link, state, left + 2, y, hosted.item.get());
            return link ? QString(link->type()) : QString();
        };
        const int height = hosted.item->height();
        QCOMPARE(linkAt(int(st::voteMsgMarginTop) + 2), QStringLiteral("ShareMsgOpenLink"));
        QCOMPARE(linkAt(height - 3), QString()); // the footer band

        // No app name: the footer picture is still drawn, at the card's left.
        RecordingPaintDevice device(QSize(800, 600));
        {
            Painter p(&device);
            hosted.media()->draw(p, hosted.item.get(), false);
        }
        bool footer = false;
        for (const RecordedPixmap &pixmap : device.engine.pixmaps) {
            // The footer picture is recognised by its size of 14 by 14 and must start at the
            // card's left edge; the size alone would not prove its place.
            footer =
                footer || (pixmap.target.size() == QSizeF(14, 14) && pixmap.target.x() == left);
        }
        QVERIFY(footer);

        // Without a footer picture the app name starts at the card's left.
        Hosted bare(QStringLiteral("s2"), true,
                    std::make_unique<HistoryShare>(
                        "{}", new WebPageData(QStringLiteral("s2"), WebPageArticle,
                                              "https://example.org/s", QString(), "Workspace",
                                              "Shared page", QString(), QString(), 0)));
        // A device of its own, so that the texts searched below come from the second card only.
        RecordingPaintDevice plain(QSize(800, 600));
        {
            Painter p(&plain);
            bare.media()->draw(p, bare.item.get(), false);
        }
        bool named = false;
        for (const RecordedText &text : plain.engine.texts) {
            if (text.text == "Workspace") {
                named = true;
                // The exact position shows that no gap is kept for the missing picture.
                QCOMPARE(int(text.position.x()), left);
            }
        }
        QVERIFY(named);
    }

    // The share card's time lies in its footer band, inside the card: the anchor given to the
    // item's info line, moved as a message's info line moves it, keeps the time's line of
    // st::msgDateFont between the band's top and the card's bottom.
    void shareTimeInFooter() {
        // Finds the place of the info line from the block the bench paints for it, works out where
        // the time's text would lie and checks that against the footer.
        TestSupport::FakeCloudImageLoaders loaders;
        TestSupport::ScopedCloudImageLoaders useLoaders(&loaders);
        Hosted hosted(QStringLiteral("s3"), true,
                      std::make_unique<HistoryShare>(
                          "{}", new WebPageData(QStringLiteral("s3"), WebPageArticle,
                                                "https://example.org/s", QString(), "Demo Bot",
                                                "Shared page", "About it", QString(), 0)));
        RecordingPaintDevice device(QSize(800, 600));
        {
            Painter p(&device);
            hosted.media()->draw(p, hosted.item.get(), false);
        }
        const RecordedFill *info = nullptr;
        for (const RecordedFill &fill : device.engine.fills) {
            // The pointer leads into the recorded list, so nothing more may be painted on this
            // device before it is read.
            if (fill.color == infoColor()) info = &fill;
        }
        QVERIFY(info);
        // The bench paints its block 4 pixels above the anchor it is given.
        const int anchor = int(info->deviceRect.bottom()) + 4;
        // The text's bottom lies above the anchor by the bottom padding less the date's shift.
        // With an anchor of 100, a padding of 8 and a shift of 2 it is at 94.
        const int timeBottom = anchor - (st::msgPadding.bottom() - st::msgDateDelta.y());
        const int height = hosted.item->height();
        // The footer band is one line of the title font plus the bottom margin.
        const int band = st::webPageTitleFont->height + int(st::voteMsgMarginBottom);
        QVERIFY2(timeBottom <= height, qPrintable(QString("%1 > %2").arg(timeBottom).arg(height)));
        // The top of the time's line may not rise above the band. In a card 100 pixels high with a
        // band of 30, the line has to lie between 70 and 100.
        QVERIFY(timeBottom - st::msgDateFont->height >= height - band);
    }

    // A share without a picture of its own keeps no empty square for it: its body is the
    // description's line, and nothing is asked of the store.
    void shareWithoutPicture() {
        TestSupport::FakeCloudImageLoaders loaders;
        TestSupport::ScopedCloudImageLoaders useLoaders(&loaders);
        // The two cards differ only in id and picture address, so a difference in height can only
        // come from the picture.
        const auto card = [](const QString &id, const QString &picture) {
            return std::make_unique<HistoryShare>(
                "{}",
                new WebPageData(id, WebPageArticle, "https://example.org/s", picture, "Demo Bot",
                                "The demo page", "A page of the local service", QString(), 0));
        };
        Hosted pictured(QStringLiteral("p1"), false,
                        card(QStringLiteral("p1"), "https://img.example.org/main.png"));
        QCOMPARE(loaders.loaders.size(), size_t(1));
        Hosted bare(QStringLiteral("p2"), false, card(QStringLiteral("p2"), QString()));
        // Still the one load of the first card: the card without an address has added none.
        QCOMPARE(loaders.loaders.size(), size_t(1));
        // With a picture the body is kMainSide high, without one it is a single line of the
        // description. This needs a description short enough for one line, as the one above is.
        QCOMPARE(pictured.media()->height() - bare.media()->height(),
                 HistoryShare::kMainSide - st::webPageDescriptionFont->height);
    }

private:
    class ResizeRecorder : public AnimatedGifContent {
    public:
        // Appends without looking for duplicates, so the size of the list is the number of
        // requests and a repeated one is noticed.
        void itemResized(AnimatedGifItem *item, bool) override { resized << item; }
        void msgUpdated(const QString &, const AnimatedGifItem *) override {}
        QList<AnimatedGifItem *> resized;
    };
    using ScopedContent = TestSupport::ScopedInstall<AnimatedGifContent, &setAnimatedGifContent>;

    // Peers get a link of their own to tell the header's hit apart.
    class SenderLink : public ITextLink {
    public:
        void onClick(Qt::MouseButton) const override {}
        const QLatin1String &type() const override {
            // The function returns a reference, so the name has to be static to outlive the call.
            static const QLatin1String name("SenderLink");
            return name;
        }
    };
    class LinkEnvironment : public TestSupport::FakePeerEnvironment {
    public:
        // Makes a new link for each call, whoever the peer is; tests tell it apart by its type and
        // not by its address.
        TextLinkPtr peerLink(const QString &) override { return TextLinkPtr(new SenderLink()); }
    };
    // The group "u1_9" and its member "u7", named Annie, in the registry of a history world.
    struct GroupWithMember {
        // The order of these members matters: the environment has to exist before the next member
        // takes its address, and it is destroyed after that member has uninstalled it.
        LinkEnvironment environment;
        TestSupport::ScopedPeerEnvironment useEnvironment{&environment};
        HistoryWorld::World world;
        Xmpp::User member{QStringLiteral("u7")};
        Xmpp::Group group{QStringLiteral("u1_9")};
        // Without a department the name shown is the nickname alone, "Annie"; with one it is both,
        // as in "Engineering - Ada".
        explicit GroupWithMember(const QString &nickname = QStringLiteral("Annie"),
                                 const QString &departmentGroup = QString()) {
            member.setAutoSave(false);
            member.setNickname(nickname);
            member.setDepartmentGroup(departmentGroup);
            // The member is registered only after its nickname and department are set, so the
            // registry gets the complete names.
            Xmpp::peerData()->addUser(&member, false);
            group.setAutoSave(false);
            Xmpp::peerData()->addGroup(&group, false);
        }
    };

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included
// after it; without that include its meta-object would be undefined at link time.
QTEST_MAIN(HistoryCardsTest)

#include "tst_historycards.moc"
