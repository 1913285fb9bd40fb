// The attention tree's article, contact card and share bubbles: the article content cut down
// to one article (checked against python3's json), forwarding by the article's flag, the
// title and digest cut to their lines; the card's kind by its name, the server look-up of an
// unknown peer instead of registering the card's fields, the nickname's elision; the share's
// trimmed keys, its pictures and its title read without text commands; the click and menu
// entries over each bubble's own rectangle only after its first paint; and bad contents.

#include "HistoryWorld.h"

#include "app/AppResources.h"
#include "app/structs.h"
#include "core/textcommands.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryListHost.h"
#include "history/HistoryTexts.h"
#include "history/historyUI/HistoryItemAdapter.h"
#include "history/historyUI/items/HistoryItemArticle.h"
#include "history/historyUI/items/HistoryItemCard.h"
#include "history/historyUI/items/HistoryItemShare.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakeSessionServices.h"
#include "support/fakes/ScopedInstall.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QAction>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace HistoryWorld;
using HB = HistoryItemBase;

namespace {

// Every message these tests build lives in this one group chat; groupMessage() is the only user of
// the name.
const QString kCardGroup = QStringLiteral("u1_2");

// A null menu gives an empty list. A check that an entry is present therefore fails without a
// menu, while a check that it is absent passes whether the menu is missing or merely lacks the
// entry. The menu stays with the caller.
QStringList menuTexts(PopupMenu *menu) {
    QStringList out;
    if (!menu) return out;
    for (QAction *a : menu->actions()) out << a->text();
    return out;
}

// Stands in for the history list and records one thing, the look-up of a card's peer; the other
// requests are swallowed. It writes to the same log as the fake link targets, so comparing the
// whole log also shows that no other recorded call was made.
class LookUpHost : public HistoryListHost {
public:
    explicit LookUpHost(TestSupport::CallLog *log) : _log(log) {}
    bool takeInactivePress() override { return false; }
    void setInnerFocus() override {}
    void showSelfCardHintLayer() override {}
    void searchCardPeer(CardPeer kind, const QString &name) override {
        // The enumerator's value is the index, so this order has to follow CardPeer. For the card
        // named "u12_34" the index picks "group" and the log reads "search group u12_34".
        static const char *const kinds[] = {"user", "group", "bot", "channel"};
        _log->add(QStringLiteral("search %1 %2").arg(QLatin1String(kinds[int(kind)]), name));
    }
    void showGroupNotFound() override {}
    void showPeerProfile(Xmpp::Peer *) override {}

private:
    // Not owned: it points at the test class's log, which outlives the host made in init().
    TestSupport::CallLog *_log;
};

// Builds one article as JSON text. The id is used twice, so "a1" also gives the picture key
// "k-a1". Nothing is escaped: a title must already be valid inside a JSON string, and extra goes
// in just before the closing brace, so it has to bring its own leading comma. The update time is
// larger than 32 bits can hold, so narrowing it would show in the compared content.
QString article(const QString &id, const QString &title, const QString &extra = QString()) {
    return QStringLiteral(R"({"article_id":"%1","channel_inner_id":"c9","title":"%2",)"
                          R"("digest":"d","title_img_key":"k-%1","update_time":1700000000123,)"
                          R"("channel_name":"News"%3})")
        .arg(id, title, extra);
}

} // namespace

// Each test takes the same path: groupMessage() makes a message, the content is set,
// HistoryItemAdapter turns it into an item, and paint() gives that item its active rectangle. Qt
// runs init() and cleanup() around each data row, so rows share neither users nor log entries;
// only the widget environment and the built-in media last for the whole run.
class AttentionCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The environment is made first and dropped last, so the media are loaded and released
        // while it exists.
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _media = std::make_unique<App::BuiltInMedia>();
        _media->initMedia();
        historyInit();
    }
    void cleanupTestCase() {
        _media->deinitMedia(true);
        _media.reset();
        _env.reset();
    }
    // Each fake is created before the scoped object that gets its raw pointer, and cleanup() goes
    // the other way round. Changing either order would leave a pointer installed to an object that
    // is already gone.
    void init() {
        _world = std::make_unique<World>();
        _services = std::make_unique<TestSupport::FakeSessionServices>(QStringLiteral("u1"));
        _useServices = std::make_unique<TestSupport::ScopedSessionServices>(_services.get());
        Xmpp::setSelf(QStringLiteral("u1"));
        _world->addUser(QStringLiteral("u1"));
        // "u2" is the sender of each message and the one card peer the registry knows. The other
        // names on the cards, such as "u77" or "u12_34", are left out on purpose so that they
        // cause a look-up.
        _world->addUser(QStringLiteral("u2"));
        _host = std::make_unique<LookUpHost>(&_log);
        _useHost = std::make_unique<ScopedHost>(_host.get());
        _targets = std::make_unique<TestSupport::FakeMainContentTargets>(&_log);
        _useTargets = std::make_unique<TestSupport::ScopedMainContentTargets>(_targets.get());
        // Cleared last, so whatever the set-up itself may have logged does not count in the row's
        // comparison.
        _log.clear();
    }
    void cleanup() {
        _useTargets.reset();
        _targets.reset();
        _useHost.reset();
        _host.reset();
        Xmpp::setSelf(QString());
        _useServices.reset();
        _services.reset();
        _world.reset();
        // Objects released with deleteLater() wait for an event loop that does not run between
        // rows. Sending the deferred deletes here ends them before the next row builds its own
        // world.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The content the article's link hands on: the first article alone, compact, the
    // forwarding key only when the publisher gave one; the same value as python3's json reads
    // and the same bytes as its compact, key-sorted dump.
    void articleContent_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected"); // JSON of the expected array; empty: unchanged
        QTest::addColumn<bool>("forwardable");
        const QString a1 = article(QStringLiteral("a1"), QStringLiteral("First"));
        // The keys stand in alphabetical order, while article() writes them in another one. Text
        // passed on unchanged would therefore fail the comparison even with a single article in
        // it.
        const QString first = QStringLiteral(
            R"([{"article_id":"a1","channel_inner_id":"c9","channel_name":"News","digest":"d",)"
            R"("title":"First","title_img_key":"k-a1","update_time":1700000000123}])");
        QTest::newRow("three in, one out")
            << QStringLiteral("[%1,%2,%3]")
                   .arg(a1, article(QStringLiteral("a2"), QStringLiteral("Second")),
                        article(QStringLiteral("a3"), QStringLiteral("Third")))
            << first << true;
        // The flag is both obeyed and kept: canForward() turns false, and the key stays in the
        // rewritten content, where it sorts ahead of "article_id".
        QTest::newRow("forwarding forbidden")
            << QStringLiteral("[%1]").arg(article(QStringLiteral("a1"), QStringLiteral("First"),
                                                  QStringLiteral(R"(,"allow_forwarding":false)")))
            << QStringLiteral(
                   R"([{"allow_forwarding":false,"article_id":"a1","channel_inner_id":"c9",)"
                   R"("channel_name":"News","digest":"d","title":"First","title_img_key":"k-a1",)"
                   R"("update_time":1700000000123}])")
            << false;
        // Index 2 is just behind the opening "[{", which is where the sorted key belongs. insert()
        // changes the string it is called on, hence the copy of the constant first.
        QTest::newRow("forwarding allowed")
            << QStringLiteral("[%1]").arg(article(QStringLiteral("a1"), QStringLiteral("First"),
                                                  QStringLiteral(R"(,"allow_forwarding":true)")))
            << QString(first).insert(2, QStringLiteral(R"("allow_forwarding":true,)")) << true;
        // A number is not taken as an id: 42 becomes an empty string, not "42". Missing strings
        // are written as empty and a missing time as 0, but a missing forwarding flag is not added
        // and counts as allowed.
        QTest::newRow("numeric article id")
            << QStringLiteral(R"([{"article_id":42,"channel_inner_id":"c9","title":"T"}])")
            << QStringLiteral(R"([{"article_id":"","channel_inner_id":"c9","channel_name":"",)"
                              R"("digest":"","title":"T","title_img_key":"","update_time":0}])")
            << true;
        QTest::newRow("quotes, controls and non-ASCII")
            << QStringLiteral("[{\"article_id\":\"a\",\"title\":"
                              "\"\\\"\u00dcn\u00efcode\\\" \\\\ line\\nbreak\\u0001\"}]")
            << QStringLiteral("[{\"article_id\":\"a\",\"channel_inner_id\":\"\","
                              "\"channel_name\":\"\",\"digest\":\"\",\"title\":"
                              "\"\\\"\u00dcn\u00efcode\\\" \\\\ line\\nbreak\\u0001\","
                              "\"title_img_key\":\"\",\"update_time\":0}]")
            << true;
        // In this row and the next two there is no first article to read. The empty expectation
        // tells the test that the content must stay exactly as received, and forwarding remains
        // allowed.
        QTest::newRow("not JSON") << QStringLiteral("[{oops") << QString() << true;
        QTest::newRow("an object, not an array")
            << QStringLiteral(R"({"article_id":"a1"})") << QString() << true;
        QTest::newRow("empty array") << QStringLiteral("[]") << QString() << true;
    }
    void articleContent() {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QFETCH(bool, forwardable);
        Xmpp::Message *m = groupMessage(QStringLiteral("art"), Xmpp::Message::ChannelArticle);
        // The content has to be set before the adapter runs, because the checks look at what the
        // item read from it while being built.
        m->setContent(content);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = qobject_cast<HistoryItemArticle *>(node.get());
        QVERIFY(item);
        QCOMPARE(int(item->itemType()), 12);
        QCOMPARE(item->canForward(), forwardable);
        // Unusable content takes this branch and returns early, so the Python comparison sees only
        // rows that have an article.
        if (expected.isEmpty()) {
            QCOMPARE(item->content(), content);
            QVERIFY(item->titleShown().isEmpty());
            // Nothing to open: a click is taken but reaches no content.
            paint(item, 600);
            QVERIFY(item->mouseClick(item->activeRect().center()));
            QVERIFY(_log.calls().isEmpty());
            return;
        }
        QCOMPARE(item->content(), expected);
        // The exact comparison above does not need Python. This call adds a second opinion on the
        // expected text itself, which was written by hand.
        checkWithPython(item->content(), expected);
        paint(item, 600);
        QVERIFY(item->mouseClick(item->activeRect().center()));
        // The browser helper needs both ids; it gets the rewritten content.
        const ChannelArticleFields &read = item->article();
        // Two rows end up here: the numeric id leaves the article id empty, and the row with
        // quotes and controls has no channel id. Their click is still taken, it just opens
        // nothing.
        if (read.articleId.isEmpty() || read.channelId.isEmpty()) {
            QVERIFY(_log.calls().isEmpty());
        } else {
            // The channel's id comes before the article's, so the first row logs "c9 a1" followed
            // by the array. Passing all three values to one arg() call keeps a percent sign in the
            // content from being read as a placeholder.
            QCOMPARE(_log.calls(),
                     QStringList{QStringLiteral("content.openChannelArticelUrl %1 %2 %3")
                                     .arg(read.channelId, read.articleId, expected)});
        }
    }

    // A long title is cut to 100 characters, then one at a time to two lines with "...";
    // a long digest to 120 characters, then two at a time to three lines.
    void articleTextsCut() {
        // The numbered words make each stretch of the text different, so a kept part that begins
        // the full text can only be its real beginning. The loop stops at 151 characters: ten
        // words of 6 and thirteen of 7.
        QString title;
        for (int i = 0; title.size() < 150; ++i) title += QStringLiteral("word%1 ").arg(i);
        QString digest;
        for (int i = 0; digest.size() < 300; ++i) digest += QStringLiteral("digest%1 ").arg(i);
        Xmpp::Message *m = groupMessage(QStringLiteral("long"), Xmpp::Message::ChannelArticle);
        m->setContent(QStringLiteral(R"([{"article_id":"a","channel_inner_id":"c",)"
                                     R"("title":"%1","digest":"%2"}])")
                          .arg(title, digest));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = static_cast<HistoryItemArticle *>(node.get());
        // One row for each shortened text: what the bubble shows, the full text, the font and
        // width it is measured with, the lines allowed, how many characters each further cut
        // removes, and the limit applied before the lines are counted.
        struct Case {
            QString shown, full;
            const style::Font &font;
            int width, lines, step, chars;
        };
        const Case cases[] = {
            {item->titleShown(), title, st::articleChatMsgTitleFont,
             HistoryItemArticle::titleWidth(), 2, 1, 100},
            {item->digestShown(), digest, st::articleChatMsgDigestFont,
             HistoryItemArticle::digestWidth(), 3, 2, 120},
        };
        for (const Case &c : cases) {
            QVERIFY(c.shown.endsWith(QStringLiteral("...")));
            // Without the three dots this must be an untouched beginning of the original.
            const QString kept = c.shown.chopped(3);
            QVERIFY(c.full.startsWith(kept));
            // Strictly fewer than the limit, which proves that the line count shortened the text
            // further and not the character limit alone.
            QVERIFY(kept.size() < c.chars);
            QVERIFY(height(c.font, c.shown, c.width) <= c.lines * c.font->height);
            // The longest cut that fits: one step longer does not.
            const QString longer = c.full.left(kept.size() + c.step) + QStringLiteral("...");
            QVERIFY(height(c.font, longer, c.width) > c.lines * c.font->height);
        }
        // The link carries the article as read, not as cut for the bubble.
        QVERIFY(item->content().contains(title));
    }

    // Nothing of the article is active before its first paint; afterwards the article area
    // opens it and offers "Open Article", the info line below the divider does neither.
    void articleClickAndMenu() {
        Xmpp::Message *m = groupMessage(QStringLiteral("art"), Xmpp::Message::ChannelArticle);
        m->setContent(QStringLiteral("[%1]").arg(article(QStringLiteral("a1"), "T")));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *item = static_cast<HistoryItemArticle *>(node.get());
        // The item is laid out but not painted. The checks that follow show that a layout alone
        // does not make the article clickable.
        item->heightByWidth(600);
        Qt::CursorShape shape = Qt::ArrowCursor;
        QVERIFY(!item->mouseShape(QPoint(60, 40), shape));
        QVERIFY(!item->mouseClick(QPoint(60, 40)));
        paint(item, 600);
        const QRect active = item->activeRect();
        QVERIFY(active.isValid());
        // The item's rectangles must agree with each other, since the points used below are taken
        // from both of them.
        QVERIFY(item->bubbleRect().contains(active));
        QVERIFY(item->mouseShape(active.center(), shape));
        QCOMPARE(shape, Qt::PointingHandCursor);
        HB::ShowContextOption over{active.center()};
        std::unique_ptr<PopupMenu> menu(item->contextPopMenu(over));
        QVERIFY(menuTexts(menu.get()).contains(QStringLiteral("Open Article")));
        // Three pixels above the bubble's lower edge lies the info line. The next check makes sure
        // that this point really is outside the article, as otherwise the refusals after it would
        // prove nothing.
        HB::ShowContextOption below{QPoint(active.center().x(), item->bubbleRect().bottom() - 3)};
        QVERIFY(!active.contains(below.pos));
        std::unique_ptr<PopupMenu> infoMenu(item->contextPopMenu(below));
        QVERIFY(!menuTexts(infoMenu.get()).contains(QStringLiteral("Open Article")));
        QVERIFY(!item->mouseClick(below.pos));
        // Building the menus must not open anything: no entry was triggered, and both clicks in
        // this test were refused.
        QVERIFY(_log.calls().isEmpty());
    }

    // The card shows its own fields; a name the registry lacks is asked of the server by its
    // kind and nothing is registered from the card; no kind, no question.
    void cardKinds_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lookUp"); // the look-up asked, empty for none
        QTest::addColumn<QString>("nickname");
        // The card's nickname differs from whatever the registry holds for "u2". It must be shown,
        // yet leave the registered user as it was. The peer is known, so no look-up is expected.
        QTest::newRow("known user")
            << QStringLiteral(
                   R"({"name":"u2","nickname":"Forged","orvoid":"o2","photo_thumb_url":"p"})")
            << "Personal Card" << QString() << "Forged";
        QTest::newRow("unknown user")
            << QStringLiteral(R"({"name":"u77","nickname":"Seven"})") << "Personal Card"
            << "search user u77"
            << "Seven";
        // The card brings a nickname, a public id and a photo, and the server is asked all the
        // same: complete fields do not replace the look-up.
        QTest::newRow("unknown group")
            << QStringLiteral(
                   R"({"name":"u12_34","nickname":"Team","orvoid":"g","photo_thumb_url":"p"})")
            << "Group Card"
            << "search group u12_34"
            << "Team";
        // This name has an underscore just like the group's, so an underscore alone must not make
        // a card a group card.
        QTest::newRow("bot") << QStringLiteral(R"({"name":"bot_news","nickname":"N"})")
                             << "Bot Card"
                             << "search bot bot_news"
                             << "N";
        // A plain word that fits none of the other forms counts as a channel.
        QTest::newRow("channel") << QStringLiteral(R"({"name":"weekly","nickname":"W"})")
                                 << "Channel Card"
                                 << "search channel weekly"
                                 << "W";
        // The service account is in no kind. It has no kind line and causes no look-up, but its
        // nickname is still shown.
        QTest::newRow("customer service")
            << QStringLiteral(R"({"name":"%1","nickname":"Help"})").arg(Xmpp::customerServer())
            << QString() << QString() << "Help";
        QTest::newRow("empty name") << QStringLiteral(R"({"name":"","nickname":"Nobody"})")
                                    << QString() << QString() << "Nobody";
        QTest::newRow("not JSON") << QStringLiteral("{name") << QString() << QString() << QString();
        // Values of the wrong type read as empty: the number 12 gives no name, and without a name
        // there is neither a kind nor a look-up.
        QTest::newRow("wrong types")
            << QStringLiteral(R"({"name":12,"nickname":["x"],"orvoid":true})") << QString()
            << QString() << QString();
    }
    void cardKinds() {
        QFETCH(QString, content);
        QFETCH(QString, kind);
        QFETCH(QString, lookUp);
        QFETCH(QString, nickname);
        Xmpp::User *known = Xmpp::peerData()->user(QStringLiteral("u2"));
        QVERIFY(known);
        // Taken before the item is built, so that a change made while the card is being read would
        // be noticed.
        const QString storedNickname = known->nickname();
        Xmpp::Message *m = groupMessage(QStringLiteral("card"), Xmpp::Message::Card);
        m->setContent(content);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *card = qobject_cast<HistoryItemCard *>(node.get());
        QVERIFY(card);
        QCOMPARE(int(card->itemType()), 9);
        QVERIFY(card->canForward());
        QCOMPARE(card->kindText(), kind);
        QCOMPARE(card->nickname(), nickname);
        // Compared before any painting or clicking, so the look-up must already have been asked
        // while the item was built.
        QCOMPARE(_log.calls(), lookUp.isEmpty() ? QStringList() : QStringList{lookUp});
        // The card wrote nothing into the registry.
        QCOMPARE(known->nickname(), storedNickname);
        // "u2" is left out because init() registered it. For the other named cards, the service
        // account included, the registry must still have no peer after the card was read.
        if (!card->name().isEmpty() && card->name() != QLatin1String("u2")) {
            QVERIFY(!Xmpp::peerData()->peer(card->name()));
        }
        // The photo row opens the profile of the card's name.
        QVERIFY(!card->mouseClick(QPoint(20, 40)));
        paint(card, 600);
        QVERIFY(card->activeRect().isValid());
        // Drops the look-up, so that the click's own entry is the only one compared. Cards with an
        // empty name log the signal too, with nothing after the space.
        _log.clear();
        QVERIFY(card->mouseClick(card->activeRect().center()));
        QCOMPARE(_log.calls(),
                 QStringList{QStringLiteral("content.showPeerProfileSignal ") + card->name()});
        // Above the photo row (the kind line) nothing opens.
        QVERIFY(!card->mouseClick(card->activeRect().topLeft() - QPoint(0, 3)));
    }

    // A nickname wider than its room is elided to it; the public id keeps the info line free.
    void cardNicknameElided() {
        // One nickname that is short and one of sixty wide letters. The 40-digit public id beside
        // them makes the line below long as well.
        for (const QString &nick : {QStringLiteral("Ann"), QString(60, QLatin1Char('N'))}) {
            Xmpp::Message *m = groupMessage(QStringLiteral("card"), Xmpp::Message::Card);
            m->setContent(QStringLiteral(R"({"name":"u2","nickname":"%1","orvoid":"%2"})")
                              .arg(nick, QString(40, QLatin1Char('7'))));
            std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
            auto *card = static_cast<HistoryItemCard *>(node.get());
            paint(card, 600);
            const QRect bubble = card->bubbleRect();
            // The width to the right of the photo: from the photo's left edge to the bubble's
            // right edge, less the photo and two paddings.
            const int room = bubble.x() + bubble.width() - card->activeRect().x() -
                             int(st::mediaThumbSize) - 2 * st::mediaPadding.right();
            const bool fits = st::mediaFont->width(nick) <= room;
            // Checked in both directions: a nickname that fits must not be shortened, and one that
            // does not fit must be.
            QCOMPARE(card->nicknameShown() == nick, fits);
            // With large style values the room could fall below zero; the limit is then zero, so
            // only an empty text would pass.
            QVERIFY(st::mediaFont->width(card->nicknameShown()) <= qMax(room, 0));
            QVERIFY(card->orvoIdRoom() < room);
        }
    }

    // In a 1278-pixel window the card stays 240 pixels wide; its nickname has room up to the
    // bubble's edge itself: one exactly as wide as that room shows whole, a longer one is cut
    // and never runs past the card.
    void cardNicknameWhereRoom_data() {
        QTest::addColumn<bool>("whole");
        QTest::newRow("as wide as its room") << true;
        QTest::newRow("wider than its room") << false;
    }
    void cardNicknameWhereRoom() {
        QFETCH(bool, whole);
        const QString full = QStringLiteral("Engineering - Augusta Ada King-Noel, Countess of "
                                            "Lovelace");
        // Worked out from the style values alone, before there is a card. Once the card is
        // painted, the same room is measured from its rectangles and must match.
        const int room = HistoryContact::kMaxWidth - st::mediaPadding.left() -
                         int(st::mediaThumbSize) - 2 * st::mediaPadding.right();
        QString name = full;
        if (whole) {
            // The first of the name's beginnings, a narrow letter or two added, that is
            // exactly as wide as the room.
            name.clear();
            // Shorter beginnings are tried first, each with none to three letters "i" added; three
            // letters of the name and two added ones give "Engii". Both loops stop at the first
            // exact match.
            for (int n = 1; n <= full.size() && name.isEmpty(); ++n) {
                for (int k = 0; k < 4 && name.isEmpty(); ++k) {
                    const QString candidate = full.left(n) + QString(k, QLatin1Char('i'));
                    if (st::mediaFont->width(candidate) == room) name = candidate;
                }
            }
            // A font without an exact match fails here with a clear message. A name that is merely
            // close would not test the edge, where one pixel decides between whole and cut.
            QVERIFY2(!name.isEmpty(), "no name exactly as wide as the room in this font");
        }
        Xmpp::Message *m = groupMessage(QStringLiteral("card"), Xmpp::Message::Card);
        m->setContent(QStringLiteral(R"({"name":"u2","nickname":"%1","orvoid":"ada"})").arg(name));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *card = static_cast<HistoryItemCard *>(node.get());
        paint(card, 928);
        const QRect bubble = card->bubbleRect();
        // The row is far wider than the card, so the bubble must stop at its maximum width; the
        // room worked out above depends on that.
        QCOMPARE(bubble.width(), HistoryContact::kMaxWidth);
        QCOMPARE(bubble.x() + bubble.width() - card->activeRect().x() - int(st::mediaThumbSize) -
                     2 * st::mediaPadding.right(),
                 room);
        QCOMPARE(card->nicknameShown() == name, whole);
        QVERIFY(st::mediaFont->width(card->nicknameShown()) <= room);
    }

    // The share reads trimmed strings; its pictures only from https addresses; title and
    // description are plain paragraphs whatever commands a peer puts in them.
    void shareContent_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("thumb");
        QTest::addColumn<bool>("icon");
        // Each value is padded with spaces except the icon's address. The picture's address also
        // has to be trimmed before its scheme is looked at, as it would not begin with https
        // otherwise.
        QTest::newRow("trimmed")
            << QStringLiteral("{\"ov_share_web_url\":\"  https://example.org/a  \","
                              R"("ov_share_web_title":"  Title ","ov_share_app_name":" App ",)"
                              "\"ov_share_web_thumb\":\" https://cdn.example.org/t.png \","
                              "\"ov_share_app_icon\":\"https://cdn.example.org/i.png\"}")
            << "https://example.org/a"
            << "Title" << true << true;
        QTest::newRow("no pictures")
            << QStringLiteral(
                   "{\"ov_share_web_url\":\"https://e.org\",\"ov_share_web_title\":\"T\"}")
            << "https://e.org"
            << "T" << false << false;
        // A peer's local file address must not be loaded as a picture. The thumbnail stays blank,
        // while the link and the title are used as usual.
        QTest::newRow("picture not over https")
            << QStringLiteral(
                   "{\"ov_share_web_url\":\"https://e.org\",\"ov_share_web_title\":\"T\","
                   "\"ov_share_web_thumb\":\"file:///etc/passwd\"}")
            << "https://e.org"
            << "T" << false << false;
        QTest::newRow("not JSON") << QStringLiteral("nope") << QString() << QString() << false
                                  << false;
        QTest::newRow("wrong types")
            << QStringLiteral(R"({"ov_share_web_url":5,"ov_share_web_title":{"a":1}})") << QString()
            << QString() << false << false;
    }
    void shareContent() {
        QFETCH(QString, content);
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(bool, thumb);
        QFETCH(bool, icon);
        Xmpp::Message *m = groupMessage(QStringLiteral("share"), Xmpp::Message::Share);
        m->setContent(content);
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *share = qobject_cast<HistoryItemShare *>(node.get());
        QVERIFY(share);
        QCOMPARE(int(share->itemType()), 13);
        QVERIFY(share->canForward());
        QCOMPARE(share->share()->url, url);
        QCOMPARE(share->titleText().original(), title);
        // A missing picture is represented by the shared blank() image, so comparing the pointers
        // tells whether one was taken from the content.
        QCOMPARE(share->thumb().get() != blank(), thumb);
        QCOMPARE(share->icon().get() != blank(), icon);
        QVERIFY(!share->mouseClick(QPoint(30, 30)));
        paint(share, 600);
        QVERIFY(share->mouseClick(share->activeRect().center()));
        // A share without an address still takes the click but opens nothing. Otherwise the log
        // must hold one call, with the trimmed address in brackets.
        QCOMPARE(_log.calls(), url.isEmpty() ? QStringList()
                                             : QStringList{QStringLiteral("content.openUrl [%1] "
                                                                          "token=1")
                                                               .arg(url)});
        HB::ShowContextOption over{share->activeRect().center()};
        std::unique_ptr<PopupMenu> menu(share->contextPopMenu(over));
        // The entry is offered in each row, including those whose content gave no address.
        QVERIFY(menuTexts(menu.get()).contains(QStringLiteral("Open Link")));
        // The application's line below the divider is not the link.
        HB::ShowContextOption below{
            QPoint(share->activeRect().center().x(), share->activeRect().bottom() + 12)};
        std::unique_ptr<PopupMenu> lower(share->contextPopMenu(below));
        QVERIFY(!menuTexts(lower.get()).contains(QStringLiteral("Open Link")));
    }

    void shareTextWithoutCommands() {
        const QString linked =
            QStringLiteral("see ") +
            textcmdLink(QStringLiteral("https://evil.example"), QStringLiteral("here"));
        // 440 characters of ordinary words, enough to fill more than two lines, with the link
        // command following at the very end.
        QString title;
        for (int i = 0; i < 40; ++i) title += QStringLiteral("long title ");
        Xmpp::Message *m = groupMessage(QStringLiteral("share"), Xmpp::Message::Share);
        // Written by Qt's JSON classes and not by hand, because the link command can hold
        // characters that must be escaped to arrive in the item unchanged.
        QJsonObject object{{QStringLiteral("ov_share_web_title"), QString(title + linked)},
                           {QStringLiteral("ov_share_web_des"), linked}};
        m->setContent(QString::fromUtf8(QJsonDocument(object).toJson()));
        std::unique_ptr<HistoryItemBase> node(HistoryItemAdapter::messageToItem(m));
        auto *share = static_cast<HistoryItemShare *>(node.get());
        QVERIFY(!share->titleText().hasLinks());
        QVERIFY(!share->descriptionText().hasLinks());
        // As a rich text the same string would have made a link: the fixture is a command.
        Text rich(st::webPageSiteFont, linked, _webpageTitleOptions);
        QVERIFY(rich.hasLinks());
        // A three-line title takes two lines' height.
        share->heightByWidth(600);
        QCOMPARE(share->titleHeight(), 2 * st::webPageSiteFont->height);
    }

    // Two shares of one page load their pictures under their own keys.
    void sharePicturesPerNode() {
        const QString content =
            QStringLiteral("{\"ov_share_web_url\":\"https://"
                           "e.org\",\"ov_share_web_thumb\":\"https://c.org/t.png\"}");
        Xmpp::Message *a = groupMessage(QStringLiteral("s1"), Xmpp::Message::Share);
        a->setContent(content);
        Xmpp::Message *b = groupMessage(QStringLiteral("s2"), Xmpp::Message::Share);
        b->setContent(content);
        // Both items are alive at the same time, so different picture pointers really mean two
        // objects and not one address used again.
        std::unique_ptr<HistoryItemBase> na(HistoryItemAdapter::messageToItem(a));
        std::unique_ptr<HistoryItemBase> nb(HistoryItemAdapter::messageToItem(b));
        auto *first = static_cast<HistoryItemShare *>(na.get());
        auto *second = static_cast<HistoryItemShare *>(nb.get());
        // Rules out the blank image for the first share, whose thumbnail is then compared with the
        // second one's.
        QVERIFY(first->thumb().get() != blank());
        QVERIFY(first->thumb().get() != second->thumb().get());
        // Without an icon the application's name starts at the left edge.
        paint(first, 600);
        QCOMPARE(first->appNameLeft(), first->activeRect().x());
    }

private:
    using ScopedHost = TestSupport::ScopedInstall<HistoryListHost, &setHistoryListHost>;

    // Measures a text the way the Text class breaks it into lines, so callers can compare the
    // result with a number of lines times the font's height.
    static int height(const style::Font &font, const QString &text, int width) {
        return Text(font, text, _textNameOptions, 1).countHeight(width);
    }

    // Has Python read both texts and compare them twice: first as values, then the bytes of its
    // own compact dump with sorted keys and unescaped non-ASCII letters. The item's content goes
    // in through standard input as UTF-8, the expected text as an argument.
    static void checkWithPython(const QString &ours, const QString &expected) {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) QSKIP("python3 is not installed");
        QProcess p;
        p.start(python,
                {QStringLiteral("-c"),
                 QStringLiteral("import json,sys\n"
                                "ours=sys.stdin.buffer.read().decode('utf-8')\n"
                                "expected=json.loads(sys.argv[1])\n"
                                "assert isinstance(expected,list) and len(expected)==1\n"
                                "assert json.loads(ours)==expected, 'value'\n"
                                "dump=json.dumps(expected,separators=(',',':'),sort_keys=True,"
                                "ensure_ascii=False)\n"
                                "assert dump==ours, 'bytes: '+dump\n"),
                 expected});
        QVERIFY(p.waitForStarted());
        p.write(ours.toUtf8());
        // The script reads its input up to the end. Without closing the channel it would go on
        // waiting, and waitForFinished() would time out.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        // A failed assert ends Python with a non-zero code. Its message, "value" or "bytes: " with
        // the dump, is on standard error and becomes the text of the failure.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // A successfully delivered group message from "u2", while "u1" is the user's own account, so
    // it counts as someone else's. Callers set the content themselves before the adapter sees the
    // message, and they do not delete it.
    Xmpp::Message *groupMessage(const QString &uid, Xmpp::Message::ChatMessageType type) {
        Xmpp::Message *m = _world->message(uid, kCardGroup, 1000);
        m->setSrc(QStringLiteral("u2"));
        m->setChatType(Xmpp::Message::GroupChat);
        m->setType(type);
        m->setState(Xmpp::Message::Success);
        return m;
    }

    // Lays the item out and paints it once into a throwaway image. The picture is not looked at;
    // what counts is that painting sets the rectangles which clicks and menus are tested against.
    QRect paint(HistoryItemBase *item, int width) {
        item->heightByWidth(width);
        // The row starts at the origin, so points taken from the item's rectangles can be used
        // directly as mouse positions. At least one pixel of height is kept because a QPainter
        // cannot paint on an image of height zero.
        const QRect row(0, 0, width, qMax(1, item->heightByWidth(-1)));
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        HB::PaintOption option;
        option.rect = row;
        item->paint(&p, option);
        return row;
    }

    // Declared ahead of the fakes that keep its address, so it is destroyed after them.
    TestSupport::CallLog _log;
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    std::unique_ptr<App::BuiltInMedia> _media;
    std::unique_ptr<World> _world;
    std::unique_ptr<TestSupport::FakeSessionServices> _services;
    std::unique_ptr<TestSupport::ScopedSessionServices> _useServices;
    std::unique_ptr<LookUpHost> _host;
    std::unique_ptr<ScopedHost> _useHost;
    std::unique_ptr<TestSupport::FakeMainContentTargets> _targets;
    std::unique_ptr<TestSupport::ScopedMainContentTargets> _useTargets;
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below it
// for the program to link.
QTEST_MAIN(AttentionCardsTest)

#include "tst_attentioncards.moc"
