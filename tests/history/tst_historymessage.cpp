// The message item: the media it takes by message type, the skip block that follows whether
// the media is displayed, its copy and chat-list texts, the receipt block by delivery and
// read state (and what drawInfo paints of it), the views and time texts, and the program's
// item factory.

#include "BubbleWorld.h"
#include "HistoryWorld.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "app/MediaRegistries.h"
#include "app/apputils.h"
#include "app/structs.h"
#include "history/HistoryMessage.h"
#include "history/HistoryMessageFactory.h"
#include "history/HistoryMessagePlacement.h"
#include "history/HistoryPhotoMedia.h"
#include "history/HistoryTexts.h"
#include "history/HistoryVideoMedia.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/sync/UserSettings.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTestEnv.h"
#include "ui/images/animatedgif.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/twidget.h"

#include <QtTest>

#include <cmath>

using namespace HistoryWorld;

namespace {

const QString kCard =
    QStringLiteral(R"({"name":"u7","nickname":"Mallory","orvoid":"m01","photo_thumb_url":"k"})");
const QString kArticles = QStringLiteral(
    R"([{"article_id":"a1","channel_inner_id":"c1","channel_name":"News","title":"One",)"
    R"("digest":"d","title_img_key":"","update_time":5,"allow_forwarding":true}])");
const QString kShare =
    QStringLiteral(R"({"ov_share_web_title":"Page","ov_share_web_url":"https://a.example/"})");

// What the main content was asked to lay out again.
class ResizeLog : public AnimatedGifContent {
public:
    void itemResized(AnimatedGifItem *item, bool) override { resized << item; }
    void msgUpdated(const QString &, const AnimatedGifItem *) override {}
    QList<AnimatedGifItem *> resized;
};
using ScopedGifContent = TestSupport::ScopedInstall<AnimatedGifContent, &setAnimatedGifContent>;

void addGroup(const QString &name) {
    Xmpp::Group passed(name);
    Xmpp::peerData()->addGroup(&passed, false);
}

void addChannel(const QString &name) {
    Xmpp::Channel passed(name);
    Xmpp::peerData()->addChannel(&passed, false);
}

// One conversation of each kind: "u1" one-to-one, "u1_2" a group, "c1" a channel.
struct Chats {
    World world;
    HistoryMessageFactory factory;
    ScopedFactory useFactory{&factory};
    Chats() {
        world.addUser(QStringLiteral("u1"));
        world.addUser(QStringLiteral("u2"))->setNickname(QStringLiteral("Bob"));
        addGroup(QStringLiteral("u1_2"));
        addChannel(QStringLiteral("c1"));
    }

    Xmpp::Message *message(const QString &uid, const QString &peer,
                           Xmpp::Message::ChatMessageType type, const QString &content,
                           Xmpp::Message::MessageDir dir = Xmpp::Message::Recv) {
        Xmpp::Message *m = world.message(uid, peer, dayMs(0, 9), dir);
        if (peer == QLatin1String("u1_2") && dir == Xmpp::Message::Recv) m->setSrc("u2");
        m->setType(type);
        m->setContent(content);
        m->setChatType(peer == QLatin1String("u1_2") ? Xmpp::Message::GroupChat
                                                     : Xmpp::Message::SingleChat);
        return m;
    }
    History *history(const QString &peer) { return world.histories->findOrInsert(peer, 0); }
    // A detached item as the history makes it.
    std::unique_ptr<HistoryMessage> item(Xmpp::Message *m) {
        HistoryItem *made = history(m->with())->createItem(nullptr, m);
        return std::unique_ptr<HistoryMessage>(made ? made->toHistoryMessage() : nullptr);
    }
};

// Cloud pictures belong to no registry: the test frees those of the photo and video records
// its items made, after the records are gone.
QSet<Image *> gCloudImages;
void adoptImages(const HistoryItem *item) {
    const auto adopt = [](const ImagePtr &image) {
        if (dynamic_cast<CloudImage *>(image.get())) gCloudImages.insert(image.get());
    };
    if (const auto *photo = dynamic_cast<const HistoryPhoto *>(item->getMedia())) {
        for (const ImagePtr *image : {&photo->photo()->thumb, &photo->photo()->medium,
                                      &photo->photo()->full, &photo->photo()->replyPreview}) {
            adopt(*image);
        }
    } else if (const auto *video = dynamic_cast<const HistoryVideo *>(item->getMedia())) {
        adopt(video->video()->thumb);
        adopt(video->video()->replyPreview);
    }
}

int mediaType(const HistoryItem *item) {
    adoptImages(item);
    const HistoryMedia *media = item->getMedia();
    return media ? media->type() : -1;
}

} // namespace

class HistoryMessageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        historyInit();
        App::prepareAllCorners();
        BubbleWorld::setBubbleIcons();
    }
    void cleanupTestCase() {
        BubbleWorld::clearBubbleIcons();
        App::releaseCorners();
        _env.reset();
        QVERIFY(!App::clearMediaRegistries());
        qDeleteAll(gCloudImages);
        gCloudImages.clear();
        clearAllImages();
    }

    // Every message type of the table gets exactly its media; a channel article is the list in
    // the channel's own chat and one article anywhere else, also for a peer nobody knows.
    void mediaByType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("articleTitle");
        QTest::addColumn<int>("media");
        QTest::addColumn<bool>("hasText");
        using M = Xmpp::Message;
        QTest::newRow("voice") << int(M::Audio) << "u1"
                               << ""
                               << "" << int(MediaTypeAudio) << false;
        QTest::newRow("photo") << int(M::Image) << "u1"
                               << ""
                               << "" << int(MediaTypePhoto) << false;
        QTest::newRow("video") << int(M::Video) << "u1"
                               << ""
                               << "" << int(MediaTypeVideo) << false;
        QTest::newRow("file") << int(M::File) << "u1"
                              << ""
                              << "" << int(MediaTypeDocument) << false;
        QTest::newRow("card") << int(M::Card) << "u1" << kCard << "" << int(MediaTypeContact)
                              << false;
        QTest::newRow("poll") << int(M::GroupVote) << "u1_2"
                              << R"({"vote_id":5})"
                              << "" << int(MediaTypeVote) << false;
        QTest::newRow("review") << int(M::GroupReview) << "u1_2"
                                << R"({"review_id":6})"
                                << "" << int(MediaTypeReview) << false;
        QTest::newRow("articles in the channel")
            << int(M::ChannelArticle) << "c1" << kArticles << "" << int(MediaTypeArticles) << false;
        QTest::newRow("article in a group") << int(M::ChannelArticle) << "u1_2" << kArticles << ""
                                            << int(MediaTypeArticle) << false;
        QTest::newRow("article one-to-one")
            << int(M::ChannelArticle) << "u1" << kArticles << "" << int(MediaTypeArticle) << false;
        QTest::newRow("article, unknown peer") << int(M::ChannelArticle) << "nobody" << kArticles
                                               << "" << int(MediaTypeArticle) << false;
        QTest::newRow("share") << int(M::Share) << "u1" << kShare << "" << int(MediaTypeShare)
                               << false;
        QTest::newRow("text with a preview") << int(M::Text) << "u1"
                                             << "see https://a.example/x"
                                             << "A page" << int(MediaTypeWebPage) << true;
        QTest::newRow("plain text") << int(M::Text) << "u1"
                                    << "hello"
                                    << "" << -1 << true;
        QTest::newRow("unknown type") << int(M::Unknown) << "u1"
                                      << "hello"
                                      << "" << -1 << true;
    }
    void mediaByType() {
        QFETCH(int, type);
        QFETCH(QString, peer);
        QFETCH(QString, content);
        QFETCH(QString, articleTitle);
        QFETCH(int, media);
        QFETCH(bool, hasText);
        Chats chats;
        Xmpp::Message *m = chats.message("m1", peer, Xmpp::Message::ChatMessageType(type), content);
        if (!articleTitle.isEmpty()) {
            m->setAttachmentArticleInfo(articleTitle, "https://a.example/x", "about", "");
        }
        // Built as the history builds it, but in a history of its own peer even when the
        // registry does not know the peer.
        HistoryMessage item(chats.history(peer), nullptr, m);
        QCOMPARE(mediaType(&item), media);
        QCOMPARE(!item.text().isEmpty(), hasText);
        if (hasText) QVERIFY(item.text().hasSkipBlock());
    }

    // A burn-after-reading message never takes media; until laid out it is 171 wide, then as
    // wide as the burn icon and its label with their paddings.
    void burnGetsNoMedia() {
        Chats chats;
        Xmpp::Message *m = chats.message("m1", "u1", Xmpp::Message::Image, "");
        m->setBurnType(Xmpp::Message::BurnShould);
        HistoryMessage item(chats.history("u1"), nullptr, m);
        QCOMPARE(item.getMedia(), nullptr);
        QCOMPARE(item.maxWidth(), 171);
        item.initDimensions();
        Text label(0x7FFFFF);
        label.setText(st::mediaFont, QStringLiteral("Self-destroy message"));
        QVERIFY(item.maxWidth() > label.maxWidth() + st::msgPadding.left());
        QVERIFY(item.minHeight() >= st::msgPadding.top() + 2 * st::msgPadding.bottom());
    }

    // The text keeps its skip block beside a card that is not displayed (the link preview);
    // a displayed media takes it away and losing that media puts it back. Replacing the
    // media tells the main content to lay the item out again only when asked to.
    void skipBlockFollowsMedia() {
        Chats chats;
        ResizeLog content;
        ScopedGifContent useContent(&content);
        Xmpp::Message *m = chats.message("m1", "u1", Xmpp::Message::Text, "see https://a.example");
        m->setAttachmentArticleInfo("Title", "https://a.example", "", "");
        auto item = chats.item(m);
        QVERIFY(item);
        QCOMPARE(mediaType(item.get()), int(MediaTypeWebPage));
        QVERIFY(!item->getMedia()->isDisplayed());
        QVERIFY(item->text().hasSkipBlock());

        m->setType(Xmpp::Message::Card);
        m->setContent(kCard);
        item->setMedia(m, false);
        QCOMPARE(mediaType(item.get()), int(MediaTypeContact));
        QVERIFY(!item->text().hasSkipBlock());
        QCOMPARE(item->textCachedWidth(), 0);
        QVERIFY(content.resized.isEmpty());

        m->setType(Xmpp::Message::Unknown);
        item->setMedia(m, true);
        QCOMPARE(item->getMedia(), nullptr);
        QVERIFY(item->text().hasSkipBlock());
        QCOMPARE(content.resized, QList<AnimatedGifItem *>{item.get()});
    }

    // updateMedia rebuilds a web-page card (and no media) from the message, other media only
    // follow the message in place.
    void updateMediaRebuildsOnlyCards() {
        Chats chats;
        Xmpp::Message *m = chats.message("m1", "u1", Xmpp::Message::Card, kCard);
        auto item = chats.item(m);
        const HistoryMedia *card = item->getMedia();
        item->updateMedia(m, false);
        QCOMPARE(item->getMedia(), card);

        Xmpp::Message *t = chats.message("m2", "u1", Xmpp::Message::Text, "see https://a.example");
        auto text = chats.item(t);
        QCOMPARE(text->getMedia(), nullptr);
        t->setAttachmentArticleInfo("Title", "https://a.example", "", "");
        text->updateMedia(t, false);
        QCOMPARE(mediaType(text.get()), int(MediaTypeWebPage));
        // The text stays: it is what the bubble shows above the card.
        QVERIFY(text->originalText().startsWith("see "));
    }

    // The entities are computed on the text that is set: where preparing the text changes it
    // (a tab, a carriage return, spaces trimmed), the link still covers exactly its address.
    void entitiesMatchTheText_data() {
        QTest::addColumn<QString>("content");
        QTest::newRow("plain") << "see https://a.example/x now";
        QTest::newRow("leading blanks") << "  \t see https://a.example/x now";
        QTest::newRow("tab and carriage return") << "a\tb\r\nsee https://a.example/x now";
    }
    void entitiesMatchTheText() {
        QFETCH(QString, content);
        Chats chats;
        auto item = chats.item(chats.message("m1", "u1", Xmpp::Message::Text, content));
        const QString text = item->originalText();
        const QList<EntityInText> entities = item->originalEntities();
        QCOMPARE(entities.size(), 1);
        QCOMPARE(text.mid(entities.first().offset, entities.first().length),
                 QStringLiteral("https://a.example/x"));
        QVERIFY(item->textHasLinks());
    }

    // The sender's plate over media: the name at the fixed corner on the date plate colours,
    // only for an incoming group message.
    void drawName() {
        Chats chats;
        Xmpp::Message *in = chats.message("m1", "u1_2", Xmpp::Message::Image, "");
        auto item = chats.item(in);
        adoptImages(item.get());
        RecordingPaintDevice device(QSize(400, 200));
        {
            Painter p(&device);
            item->drawName(p, false, 300);
        }
        QCOMPARE(device.engine.texts.size(), 1);
        QCOMPARE(device.engine.texts.first().text, QStringLiteral("Bob"));
        QCOMPARE(device.engine.texts.first().position.x(), 10.0 + st::msgDateImgPadding.x());

        Xmpp::Message *out =
            chats.message("m2", "u1_2", Xmpp::Message::Image, "", Xmpp::Message::Send);
        auto own = chats.item(out);
        adoptImages(own.get());
        device.engine.clear();
        {
            Painter p(&device);
            own->drawName(p, false, 300);
        }
        QVERIFY(device.engine.texts.isEmpty());
    }

    // Copy texts: the full selection joins text and media text with one space, a text
    // without characters gives the media text; a partial selection copies its symbols.
    void selectedText() {
        Chats chats;
        Xmpp::Message *m = chats.message("m1", "u1", Xmpp::Message::Text, "hello there");
        auto item = chats.item(m);
        QCOMPARE(item->selectedText(FullItemSel), QStringLiteral("hello there"));
        QCOMPARE(item->selectedText((0u << 16) | 5u), QStringLiteral("hello"));
        m->setType(Xmpp::Message::Image);
        item->setMedia(m, false);
        const QString photoText = QStringLiteral("[ Photo ]");
        adoptImages(item.get());
        QCOMPARE(item->getMedia()->inHistoryText(), photoText);
        QCOMPARE(item->selectedText(FullItemSel), "hello there " + photoText);

        Xmpp::Message *c = chats.message("m2", "u1", Xmpp::Message::Image, "");
        auto photoItem = chats.item(c);
        adoptImages(photoItem.get());
        QCOMPARE(photoItem->selectedText(FullItemSel), photoText);
    }

    // Burn-after-reading texts by direction and chat kind; other items list their media's
    // text, or their own text with links as shown.
    void dialogTexts_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("burn");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("dialog");
        const QString sent = QStringLiteral("You sent a self-destroy message");
        const QString recv = QStringLiteral("sent you a self-destroy message");
        QTest::newRow("burn, sent") << "u1" << true << true << "x" << sent << sent;
        QTest::newRow("burn, received") << "u1" << false << true << "x" << recv << recv;
        QTest::newRow("burn, group") << "u1_2" << false << true << "x" << recv << "Bob " + recv;
        QTest::newRow("burn, sent to a group") << "u1_2" << true << true << "x" << sent << sent;
        QTest::newRow("link as shown") << "u1" << false << false << "look: https://a.example/p?q=1"
                                       << "look: https://a.example/p?q=1"
                                       << "look: https://a.example/p?q=1";
    }
    void dialogTexts() {
        QFETCH(QString, peer);
        QFETCH(bool, out);
        QFETCH(bool, burn);
        QFETCH(QString, content);
        QFETCH(QString, selected);
        QFETCH(QString, dialog);
        Chats chats;
        Xmpp::Message *m = chats.message("m1", peer, Xmpp::Message::Text, content,
                                         out ? Xmpp::Message::Send : Xmpp::Message::Recv);
        if (burn) m->setBurnType(Xmpp::Message::BurnShould);
        auto item = chats.item(m);
        QCOMPARE(item->selectedText(FullItemSel), selected);
        QCOMPARE(item->inDialogsText(), dialog);
    }

    // The reply line measures the quoted message by its kind: a word for media, "[Share]"
    // with the shared page's title trimmed, else the quoted text.
    void replyPreviewText_data() {
        QTest::addColumn<int>("quotedType");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("line");
        QTest::newRow("share") << int(Xmpp::Message::Share)
                               << R"({"ov_share_web_title":"  Page title  "})"
                               << "[Share]Page title";
        QTest::newRow("image") << int(Xmpp::Message::Image) << ""
                               << "Image Message Received";
        QTest::newRow("text") << int(Xmpp::Message::Text) << "quoted words"
                              << "quoted words";
    }
    void replyPreviewText() {
        QFETCH(int, quotedType);
        QFETCH(QString, quoted);
        QFETCH(QString, line);
        Chats chats;
        Xmpp::Message *m = chats.message("m1", "u1", Xmpp::Message::Text, "ok");
        m->setReplyInfo(quoted, Xmpp::Message::ChatMessageType(quotedType), "u1", "m0", "");
        m->setReplyState(true);
        auto item = chats.item(m);
        QCOMPARE(item->replyPreviewText(), line);
        // A long quote widens the bubble beyond its own short text.
        QVERIFY(item->maxWidth() >= st::msgFont->width(line));
    }

    void formatViewsCount_data() {
        QTest::addColumn<int>("views");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "1";
        QTest::newRow("-1") << -1 << "1";
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("9999") << 9999 << "9999";
        QTest::newRow("10000") << 10000 << "10K";
        QTest::newRow("10099") << 10099 << "10K";
        QTest::newRow("12345") << 12345 << "12.3K";
        QTest::newRow("999999") << 999999 << "999.9K";
        QTest::newRow("1000000") << 1000000 << "1M";
        QTest::newRow("1234567") << 1234567 << "1.2M";
        QTest::newRow("2099999") << 2099999 << "2M";
    }
    void formatViewsCount() {
        QFETCH(int, views);
        QFETCH(QString, text);
        QCOMPARE(::formatViewsCount(views), text);
    }

    // The time text is the message's local time as "hh:mm"; no views text without a count,
    // and a count set later shows and widens the info block.
    void timeAndViews() {
        Chats chats;
        Xmpp::Message *m = chats.message("m1", "u1", Xmpp::Message::Text, "hi");
        m->setTimestamp(
            QString::number(QDateTime(QDate(2026, 3, 1), QTime(7, 5)).toMSecsSinceEpoch()));
        auto item = chats.item(m);
        item->initTime();
        QCOMPARE(item->timeText(), QStringLiteral("07:05"));
        QCOMPARE(item->timeWidth(), st::msgDateFont->width(QStringLiteral("07:05")));
        QVERIFY(item->viewsText().isEmpty());
        QCOMPARE(item->timeLeft(), 0);
        const int before = item->infoWidth();
        item->setViewsCount(12345);
        QCOMPARE(item->viewsText(), QStringLiteral("12.3K"));
        QVERIFY(item->timeLeft() > 0);
        QCOMPARE(item->infoWidth(), before + item->timeLeft());
    }

    // The info block keeps room for the receipt mark only where one can show: an outgoing
    // message to someone else; in the chat with oneself only the sending mark shows, in the
    // block's own end, so what stands beside the time there (a card's id) is not cut short.
    void infoWidthReceiptRoom_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("dir");
        QTest::addColumn<bool>("room");
        QTest::newRow("sent to another") << "u1" << int(Xmpp::Message::Send) << true;
        QTest::newRow("received") << "u1" << int(Xmpp::Message::Recv) << false;
        QTest::newRow("sent to oneself") << "u100" << int(Xmpp::Message::Send) << false;
    }
    void infoWidthReceiptRoom() {
        QFETCH(QString, peer);
        QFETCH(int, dir);
        QFETCH(bool, room);
        Chats chats;
        const QString self = Xmpp::selfName();
        Xmpp::setSelf(QStringLiteral("u100"));
        chats.world.addUser(QStringLiteral("u100"));
        Xmpp::Message *m =
            chats.message("m1", peer, Xmpp::Message::Text, "hi", Xmpp::Message::MessageDir(dir));
        auto item = chats.item(m);
        item->initTime();
        const int plain = int(std::trunc(double(item->timeWidth()) + 2 * st::msgSecurityStatusSize +
                                         2 * st::msgDateCheckSpace));
        const int mark = int(st::msgDateCheckSpace) + st::msgCheckImg.pxWidth();
        const int width = item->infoWidth();
        Xmpp::setSelf(self);
        QCOMPARE(width, room ? plain + mark : plain);
    }

    // The receipt of an outgoing message, row by row in the order the rules are tried.
    void receipt_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("burn");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        using M = Xmpp::Message;
        using R = HistoryMessage;
        const int ok = M::Success;
        QTest::newRow("received") << "u1" << ok << int(M::peerReceived) << int(M::Text) << false
                                  << int(R::ReceiptSingle) << "Received";
        QTest::newRow("file read") << "u1" << ok << int(M::peerRead) << int(M::File) << false
                                   << int(R::ReceiptDouble) << "File Received";
        QTest::newRow("read") << "u1" << ok << int(M::peerRead) << int(M::Text) << false
                              << int(R::ReceiptDouble) << "Read";
        QTest::newRow("sent") << "u1" << ok << int(M::Sent) << int(M::Text) << false
                              << int(R::ReceiptNone) << "Sent";
        QTest::newRow("group someone read")
            << "u1_2" << ok << int(M::groupSomeoneRead) << int(M::Text) << false
            << int(R::ReceiptSingle) << "Someone read";
        QTest::newRow("group someone burnt")
            << "u1_2" << ok << int(M::groupSomeoneBurnt) << int(M::Text) << true
            << int(R::ReceiptSingle) << "Someone burnt";
        QTest::newRow("group all read") << "u1_2" << ok << int(M::groupAllRead) << int(M::Text)
                                        << false << int(R::ReceiptDouble) << "All read";
        QTest::newRow("group burn unread") << "u1_2" << ok << int(M::groupUnburnt) << int(M::Text)
                                           << true << int(R::ReceiptNone) << "No one burnt";
        QTest::newRow("group sent") << "u1_2" << ok << int(M::groupUnread) << int(M::Text) << false
                                    << int(R::ReceiptNone) << "Sent";
        QTest::newRow("sending") << "u1" << int(M::Inprogress) << int(M::peerRead) << int(M::Text)
                                 << false << int(R::ReceiptSending) << "";
        QTest::newRow("failed") << "u1_2" << int(M::Error) << int(M::groupAllRead) << int(M::Text)
                                << false << int(R::ReceiptSending) << "";
        QTest::newRow("self chat") << "u100" << ok << int(M::peerRead) << int(M::Text) << false
                                   << int(R::ReceiptNone) << "";
    }
    void receipt() {
        QFETCH(QString, peer);
        QFETCH(int, state);
        QFETCH(int, read);
        QFETCH(int, type);
        QFETCH(bool, burn);
        QFETCH(int, kind);
        QFETCH(QString, label);
        Chats chats;
        const QString self = Xmpp::selfName();
        Xmpp::setSelf(QStringLiteral("u100"));
        chats.world.addUser(QStringLiteral("u100"));
        Xmpp::Message *m =
            chats.message("m1", peer, Xmpp::Message::ChatMessageType(type),
                          type == Xmpp::Message::File ? "" : "hi", Xmpp::Message::Send);
        m->setState(Xmpp::Message::MessageStatus(state));
        m->setReadState(Xmpp::Message::ReadStatus(read));
        if (burn) m->setBurnType(Xmpp::Message::BurnShould);
        auto item = chats.item(m);
        const HistoryMessage::Receipt receipt = item->receipt();
        Xmpp::setSelf(self);
        QCOMPARE(int(receipt.kind), kind);
        QCOMPARE(receipt.label, label);
    }

    // What drawInfo paints of the receipt: the check and the label on the service colour
    // left of the bubble, neither with the setting off, nothing in the chat with oneself;
    // over a picture the unhovered item shows no time and no check but keeps its label.
    // Painting the label moves the painter's origin: the caller's save and restore bring it
    // back.
    void drawInfo_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<int>("display");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("check"); // "double", "sending" or ""
        QTest::addColumn<QString>("label");
        const int ok = Xmpp::Message::Success, bubble = InfoDisplayInBubble,
                  over = InfoDisplayOnImage;
        QTest::newRow("read") << "u1" << ok << true << bubble << false << true << "double"
                              << "Read";
        QTest::newRow("setting off") << "u1" << ok << false << bubble << false << true << ""
                                     << "";
        QTest::newRow("self chat") << "u100" << ok << true << bubble << false << true << ""
                                   << "";
        QTest::newRow("sending") << "u1" << int(Xmpp::Message::Inprogress) << true << bubble
                                 << false << true << "sending"
                                 << "";
        QTest::newRow("over media, not hovered")
            << "u1" << ok << true << over << false << false << ""
            << "Read";
        QTest::newRow("over media, hovered")
            << "u1" << ok << true << over << true << true << "double"
            << "Read";
    }
    void drawInfo() {
        QFETCH(QString, peer);
        QFETCH(int, state);
        QFETCH(bool, labels);
        QFETCH(int, display);
        QFETCH(bool, hovered);
        QFETCH(bool, time);
        QFETCH(QString, check);
        QFETCH(QString, label);
        Chats chats;
        const QString self = Xmpp::selfName();
        Xmpp::setSelf(QStringLiteral("u100"));
        chats.world.addUser(QStringLiteral("u100"));
        Xmpp::UserSettings &settings = Xmpp::userSettings(Xmpp::userSettingsName());
        const bool wasOn = settings.showReceiptsLabel;
        settings.showReceiptsLabel = labels;
        Xmpp::Message *m =
            chats.message("m1", peer, Xmpp::Message::Text, "hi", Xmpp::Message::Send);
        m->setState(Xmpp::Message::MessageStatus(state));
        m->setReadState(Xmpp::Message::peerRead);
        auto item = chats.item(m);
        item->resize(300);
        RecordingPaintDevice device(QSize(600, 200));
        {
            Painter p(&device);
            p.translate(150, 20);
            const QTransform before = p.transform();
            p.save();
            item->drawInfo(p, 300, 40, false, InfoDisplayType(display), hovered);
            if (!label.isEmpty()) QVERIFY(p.transform() != before);
            p.restore();
            QCOMPARE(p.transform(), before);
        }
        settings.showReceiptsLabel = wasOn;
        Xmpp::setSelf(self);

        QStringList texts;
        for (const RecordedText &t : device.engine.texts) texts << t.text;
        QCOMPARE(texts.contains(item->timeText()), time);
        QCOMPARE(texts.contains(label), !label.isEmpty());
        if (!label.isEmpty()) {
            QCOMPARE(item->receiptLabelWidth(), App::stringWidthByFont(label, st::msgReceiptFont));
            bool onService = false;
            for (const RecordedText &t : device.engine.texts) {
                if (t.text != label) continue;
                // Left of the bubble, which starts at x 150.
                QVERIFY(t.devicePosition.x() < 150);
                QCOMPARE(t.pen.color(), st::msgReceiptColor->color);
            }
            for (const RecordedFill &fill : device.engine.fills) {
                onService |= fill.color == st::msgServiceBg->color && fill.deviceRect.left() < 150;
            }
            QVERIFY(onService);
        }
        const bool over = display == InfoDisplayOnImage;
        const QRectF dbl(over ? st::msgInvDblCheckImg : st::msgDblCheckImg);
        const QRectF sending(over ? st::msgInvSendingImg : st::msgSendingImg);
        bool dblDrawn = false, sendingDrawn = false;
        for (const RecordedPixmap &pix : device.engine.pixmaps) {
            dblDrawn |= pix.source == dbl;
            sendingDrawn |= pix.source == sending;
        }
        QCOMPARE(dblDrawn, check == QLatin1String("double"));
        QCOMPARE(sendingDrawn, check == QLatin1String("sending"));
    }

    // A column of outgoing messages painted as the message list paints them: the read one and
    // the group's all-read one carry their labels left of the bubble on the service colour, so
    // do the sent, the burn and the link-preview one ("Sent"); the failed one none.
    // TESSALY_SHOT names a PNG file to look at.
    void receiptColumn() {
        BubbleWorld::World world;
        Xmpp::UserSettings &settings = Xmpp::userSettings(Xmpp::userSettingsName());
        settings.showReceiptsLabel = true;
        struct Row {
            const char *uid;
            bool group;
            int read;
            int state;
            bool burn;
            QString label;
        };
        using M = Xmpp::Message;
        const QVector<Row> rows = {
            {"sent", false, M::Sent, M::Success, false, "Sent"},
            {"read", false, M::peerRead, M::Success, false, "Read"},
            {"allread", true, M::groupAllRead, M::Success, false, "All read"},
            {"burn", false, M::Sent, M::Success, true, "Sent"},
            {"failed", false, M::Sent, M::Error, false, ""},
            {"preview", false, M::Sent, M::Success, false, "Sent"},
        };
        const int width = 500;
        QVector<HistoryMessage *> items;
        int total = 0;
        for (const Row &row : rows) {
            History *chat = row.group ? world.group : world.single;
            const bool preview = QLatin1String(row.uid) == QLatin1String("preview");
            Xmpp::Message *m = world.message(
                row.uid, chat, true, preview ? "see https://example.org/a" : "a message of mine");
            if (preview) {
                m->setAttachmentArticleInfo("Example page", "https://example.org/a",
                                            "What the page is about", "");
            }
            m->setReadState(M::ReadStatus(row.read));
            m->setState(M::MessageStatus(row.state));
            if (row.burn) m->setBurnType(M::BurnShould);
            items << world.item(m, chat, width);
            QVERIFY(items.last());
            total += items.last()->height();
        }
        QImage shot(width, total, QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor(200, 210, 220));
        {
            Painter p(&shot);
            int y = 0;
            for (HistoryMessage *item : items) {
                p.save();
                p.translate(0, y);
                item->draw(p, 0);
                p.restore();
                y += item->height();
            }
        }
        if (!qEnvironmentVariableIsEmpty("TESSALY_SHOT")) shot.save(qgetenv("TESSALY_SHOT"));
        // The service colour may be translucent: what it gives over the page.
        QImage dot(1, 1, QImage::Format_ARGB32_Premultiplied);
        dot.fill(QColor(200, 210, 220));
        {
            QPainter p(&dot);
            p.fillRect(0, 0, 1, 1, App::msgServiceBg()->color);
        }
        const QRgb service = dot.pixel(0, 0);
        int y = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const int left = placeBubble(items[i]).bubble(items[i]->height()).left();
            int servicePixels = 0;
            for (int py = y; py < y + items[i]->height(); ++py) {
                for (int px = 0; px < left; ++px) {
                    servicePixels += (shot.pixel(px, py) & 0xFFFFFF) == (service & 0xFFFFFF);
                }
            }
            QVERIFY2((servicePixels > 50) == !rows[i].label.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(rows[i].uid).arg(servicePixels)));
            QCOMPARE(items[i]->receipt().label, rows[i].label);
            y += items[i]->height();
        }
        for (HistoryMessage *item : items) item->destroy();
    }

    // The program's factory: message items for stored messages, tips items for tips, day
    // separators and the unread bar of the service items.
    void factory() {
        Chats chats;
        Xmpp::Message *m = chats.message("m1", "u1", Xmpp::Message::Text, "hello there");
        History *history = chats.history("u1");
        HistoryItem *item = history->addNewMessage(m, NewMessageLast);
        QVERIFY(item);
        QCOMPARE(item->type(), int(HistoryItemMessage));
        QVERIFY(item->toHistoryMessage());
        QCOMPARE(item->inDialogsText(), QStringLiteral("hello there"));
        // The first block is the day separator the factory made.
        QCOMPARE(history->blockss().first()->items.first()->type(), int(HistoryItemDate));
        Xmpp::Message *tip = chats.message("m2", "u1", Xmpp::Message::Tips, "a tip");
        HistoryItem *tipItem = history->addNewMessage(tip, NewMessageLast);
        QVERIFY(tipItem);
        QCOMPARE(tipItem->type(), int(HistoryItemTips));
        HistoryUnreadBar *bar = chats.factory.createUnreadBar(history, nullptr, 3, item->date());
        QCOMPARE(bar->text(), QStringLiteral("3 unread messages"));
        delete bar;
        QVERIFY(checkInvariants(history).isEmpty());
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryMessageTest)

#include "tst_historymessage.moc"
