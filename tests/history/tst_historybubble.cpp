// Where a message bubble sits in its history (the one rule of painting and hit tests), the
// quoted sender's name, the notification body's cut, and what the item and media kinds answer where
// they leave an operation to its default.

#include "MediaBench.h"

#include "app/structs.h"
#include "history/HistoryArticles.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryDateMsg.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryMessagePlacement.h"
#include "history/HistoryNotificationText.h"
#include "history/HistoryPhotoMedia.h"
#include "history/HistoryReplyDigest.h"
#include "history/HistoryVideoMedia.h"
#include "history/HistoryVoiceMedia.h"
#include "history/HistoryVoteMedia.h"
#include "history/HistoryWebPageMedia.h"
#include "session/message/Message.h"
#include "session/peer/Bot.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"

#include <QtTest>

#include <functional>

namespace {

// An item kind that overrides only what every kind must: the rest is the base's answer.
class BareItem : public HistoryItem {
public:
    // Built with three null pointers, so itemDefaults() can only ask it for answers that need no
    // real history behind them.
    BareItem() : HistoryItem(nullptr, nullptr, nullptr) {}
    void initDimensions() override {}
    int resize(int width) override { return width; }
    void draw(Painter &, uint32) const override {}
    int type() const override { return HistoryItemMessage; }
    void drawInDialog(Painter &, const QRect &, bool, const HistoryItem *&, Text &) const override {
    }
    QString notificationText() const override { return QString(); }
};

// Overrides only sizing and drawing, so selectedText(), notificationText(), hasPoint() and
// getSymbol() are answered by HistoryUnreadBar itself or by what it inherits.
class BareBar : public HistoryUnreadBar {
public:
    BareBar() : HistoryUnreadBar(nullptr, nullptr, 3, QDateTime()) {}
    void initDimensions() override {}
    int resize(int width) override { return width; }
    void draw(Painter &, uint32) const override {}
};

// A media kind with only its pure operations, and a fixed natural size.
class BareMedia : public HistoryMedia {
public:
    // mediaBaseDefaults() compares against these numbers: a natural width of 200 and a height of
    // 50. initDimensions() is empty here, so nothing recalculates them later.
    BareMedia() {
        _maxw = 200;
        _minh = _height = 50;
    }
    int type() const override { return MediaTypePhoto; }
    QString inDialogsText(const QString &, bool, bool) const override { return QString(); }
    QString inHistoryText() const override { return QString(); }
    bool hasPoint(int, int, const HistoryItem *, int) const override { return false; }
    void initDimensions(const HistoryItem *) override {}
    void getState(TextLinkPtr &, HistoryCursorState &, int, int, const HistoryItem *,
                  int) const override {}
    void draw(Painter &, const HistoryItem *, bool, int) const override {}
};

struct MediaAnswers {
    int type = -1;
    bool uploading = false, displayed = true, animating = false, replyPreview = false;
    bool forward = true;
};

using MediaMaker = std::function<std::unique_ptr<HistoryMedia>()>;

} // namespace

// QTest::addColumn() and QFETCH carry values in a QVariant, which needs both column types declared
// to the meta-type system. The macro specialises a Qt template, so it has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(BubblePlacementInput)
Q_DECLARE_METATYPE(MediaMaker)

class HistoryBubbleTest : public QObject {
    Q_OBJECT

private slots:
    // The environment comes first and the loader scope second; cleanupTestCase() takes them down
    // in the opposite order.
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _useLoaders = std::make_unique<TestSupport::ScopedCloudImageLoaders>(&_loaders);
    }
    // The order matters. Photos, videos, audios and documents were built with the pictures in
    // _owned, so they go before those pictures are deleted. The registries of peers and images are
    // emptied last.
    void cleanupTestCase() {
        _photoLoaded.reset();
        _photoBare.reset();
        _videos.clear();
        _audios.clear();
        _documents.clear();
        // Pictures made from pixmaps belong to no registry: the test's own.
        for (Image *image : qAsConst(_owned)) delete image;
        _useLoaders.reset();
        _env.reset();
        Xmpp::peerData()->clear();
        clearAllImages();
    }

    // Each row gives an input and the three numbers placeBubble() must return for it. Most
    // expectations are worked out from the style's margins, so they follow a change of style;
    // those written as plain numbers do not.
    void placement_data() {
        QTest::addColumn<BubblePlacementInput>("input");
        QTest::addColumn<int>("photoLeft");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        const int ml = st::msgMargin.left(), mr = st::msgMargin.right();
        // The photo's column: the bubble starts clear of the photo.
        const int photoColumn = int(st::msgPhotoSize + st::msgPhotoSkip);
        // Sets the four fields that differ between the plain rows and leaves the others at the
        // struct's own defaults. The media rows further down start from this and then fill in the
        // media fields.
        const auto input = [](int w, int maxw, bool out, bool photo) {
            BubblePlacementInput in;
            in.historyWidth = w;
            in.maxWidth = maxw;
            in.out = out;
            in.fromPhoto = photo;
            return in;
        };
        // 600 - 13 - 200 = 387: the bubble ends msgMargin.left() before the right edge.
        QTest::newRow("outgoing, natural width 200")
            << input(600, 200, true, false) << 157 << 600 - ml - 200 << 200;
        // An incoming bubble is held at the left margin, and its width plays no part in where it
        // starts.
        QTest::newRow("incoming, alone") << input(600, 200, false, false) << ml << ml << 200;
        // The photo takes the place the bubble would have had, and the bubble moves right by the
        // whole photo column. Its width is still the natural 200, since there is room enough.
        QTest::newRow("incoming in a group: photo, then the bubble")
            << input(600, 200, false, true) << ml << ml + photoColumn << 200;
        // The wanted 1000 is cut to st::msgMaxWidth before the left edge is worked out, so the
        // bubble still ends at the same distance from the right edge as a narrower one.
        QTest::newRow("outgoing, wider than the greatest width")
            << input(600, 1000, true, false) << 600 - ml - int(st::msgMaxWidth)
            << 600 - ml - int(st::msgMaxWidth) << int(st::msgMaxWidth);
        // Only 300 - ml - mr pixels are free, less than the wanted 250. With that width the left
        // edge is 300 - ml - (300 - ml - mr) = mr, so a squeezed outgoing bubble starts exactly at
        // the right-hand margin's size.
        QTest::newRow("outgoing, narrow history: the natural width is more than there is")
            << input(300, 250, true, false) << mr << mr << 300 - ml - mr;
        // A history as wide as its two margins leaves a width of 0. The left edges are still
        // calculated and compared, so a caller has to ask placed() and not judge by the position.
        QTest::newRow("no room: nothing placed, the group photo stays")
            << input(ml + mr, 100, false, true) << ml << ml + photoColumn << 0;
        // Width 0 is one less than the 1 that placed() asks for. The left edge follows the
        // outgoing rule: (ml + mr) - ml - 0 = mr.
        QTest::newRow("one pixel short of room")
            << input(ml + mr, 100, true, false) << mr << mr << 0;
        // Centring ignores the margins: (800 - 300) / 2 = 250 on the left. The outgoing copy below
        // expects the same numbers, so the side of the sender has no effect for this media type.
        BubblePlacementInput articles = input(800, 300, false, false);
        articles.justMedia = true;
        articles.mediaType = MediaTypeArticles;
        articles.mediaMaxWidth = 300;
        articles.mediaCurrentWidth = 300;
        QTest::newRow("several articles: centred") << articles << 250 << 250 << 300;
        BubblePlacementInput outArticles = articles;
        outArticles.out = true;
        QTest::newRow("several articles, outgoing: centred too")
            << outArticles << 250 << 250 << 300;
        // Here the media's greatest width, 520, replaces st::msgMaxWidth as the limit. Its current
        // width of 600 is above that and does not widen the bubble any further.
        BubblePlacementInput wide = input(800, 520, false, false);
        wide.justMedia = true;
        wide.mediaType = MediaTypePhoto;
        wide.mediaMaxWidth = 520;
        wide.mediaCurrentWidth = 600;
        QTest::newRow("just media wider than the greatest width: raised to the media's")
            << wide << ml << ml << 520;
        // Copied from the wide case, so the media's greatest width is still 520, but its current
        // width of 350 now decides. Being outgoing, the bubble starts at 800 - ml - 350, which is
        // 437 with a left margin of 13.
        BubblePlacementInput narrowed = wide;
        narrowed.out = true;
        narrowed.mediaCurrentWidth = 350;
        narrowed.maxWidth = 350;
        QTest::newRow("just media, lowered to its current width")
            << narrowed << 800 - ml - 350 << 800 - ml - 350 << 350;
        // Same input as the wide case except for the flag. Without the clamps the width stays at
        // st::msgMaxWidth and is not raised to 520, so the two modes can give different bubbles
        // for one message.
        BubblePlacementInput noClamps = wide;
        noClamps.mediaClamps = false;
        QTest::newRow("without the media's clamps (symbol lookup)")
            << noClamps << ml << ml << int(st::msgMaxWidth);
    }
    void placement() {
        QFETCH(BubblePlacementInput, input);
        QFETCH(int, photoLeft);
        QFETCH(int, left);
        QFETCH(int, width);
        const BubblePlacement placed = placeBubble(input);
        QCOMPARE(placed.photoLeft, photoLeft);
        QCOMPARE(placed.left, left);
        QCOMPARE(placed.width, width);
        // placed() has to agree with the width in every row: true from 1 pixel up, false at 0.
        QCOMPARE(placed.placed(), width >= 1);
        // 60 is the height of the whole item. The bubble loses the top and bottom margins from it,
        // while its left and width are those already placed.
        QCOMPARE(placed.bubble(60), QRect(left, st::msgMargin.top(), width,
                                          60 - st::msgMargin.top() - st::msgMargin.bottom()));
    }

    // The limit counts UTF-16 units, not visible characters, and the ellipsis is added on top of
    // it.
    void notificationShortening_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString a255(255, QLatin1Char('a'));
        // One character outside the basic plane, which QString stores as two units, a surrogate
        // pair. Cutting between them would leave half a character.
        const QString pair = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("255: whole") << a255 << a255;
        // One unit over the limit is enough to cut. The result is 255 + 3 = 258 units, longer than
        // the 256 that went in.
        QTest::newRow("256: 255 and an ellipsis") << a255 + "b" << a255 + "...";
        // The pair fills units 254 and 255, counted from 0, so a cut after 255 units would split
        // it. The cut moves back by one and leaves 254 letters.
        QTest::newRow("a pair across the cut: cut before it")
            << QString(254, QLatin1Char('a')) + pair + "tail"
            << QString(254, QLatin1Char('a')) + "...";
        // 253 letters and the pair's two units make exactly 255, so the pair stays whole and only
        // the tail is dropped.
        QTest::newRow("a pair just inside the cut: kept")
            << QString(253, QLatin1Char('a')) + pair + "tail"
            << QString(253, QLatin1Char('a')) + pair + "...";
        QTest::newRow("empty") << QString() << QString();
    }
    void notificationShortening() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(notificationShortened(text), shown);
    }

    void quotedUser() {
        // The name is what stands before the '@', so the server and the resource after the slash
        // both go. With no '@' the text comes back as it is, and with nothing before it the result
        // is empty.
        QCOMPARE(replyQuotedUser(QStringLiteral("u100@example.org/desk")), QStringLiteral("u100"));
        QCOMPARE(replyQuotedUser(QStringLiteral("u100")), QStringLiteral("u100"));
        QCOMPARE(replyQuotedUser(QStringLiteral("@x")), QString());
    }

    // The base answers of an item kind that overrides nothing optional, and the unread bar's.
    void itemDefaults() {
        BareItem item;
        // The copied text puts brackets round the same "-" that inDialogsText() gives on the next
        // line.
        QCOMPARE(item.selectedText(0xFFFFFFFFu), QStringLiteral("[-]"));
        QCOMPARE(item.inDialogsText(), QStringLiteral("-"));
        QCOMPARE(item.notificationHeader(), QString());
        QVERIFY(item.canForward());
        QVERIFY(item.canStoreToOrvo());
        QVERIFY(!item.animating());
        QVERIFY(!item.hasPoint(10, 10));
        QCOMPARE(item.getReplyHeight(), 0);
        QCOMPARE(item.timeText(), QString());
        QCOMPARE(item.timeWidth(), 0);
        QVERIFY(!item.pointInTime(100, 100, 50, 50, InfoDisplayInBubble));
        QCOMPARE(item.toHistoryMessage(), nullptr);
        QCOMPARE(item.getMedia(), nullptr);
        // A selection is packed into 32 bits, start in the high 16 and end in the low 16: 3 and 9
        // become 3 * 65536 + 9 = 196617. The base leaves the range alone even when whole words are
        // asked for.
        QCOMPARE(item.adjustSelection(3, 9, TextSelectWords), (3u << 16) | 9u);
        // The three outputs start with values the default must not leave behind, so the checks
        // show that getSymbol() really writes them.
        uint16 symbol = 7;
        bool after = true, upon = true;
        item.getSymbol(symbol, after, upon, 10, 10);
        QCOMPARE(symbol, uint16(0));
        QVERIFY(!after);
        QVERIFY(!upon);
        // As with getSymbol(), the link and the state start out set. The default has to clear the
        // link and put the state back, not merely leave them untouched.
        TextLinkPtr link(new TextLink(QStringLiteral("https://example.org")));
        HistoryCursorState state = HistoryInTextCursorState;
        item.getState(link, state, 10, 10);
        QVERIFY(!link);
        QCOMPARE(state, HistoryDefaultCursorState);

        // A day separator answers as a service item: no check, no message, nothing to copy.
        HistoryDateMsg date(nullptr, nullptr, QDate(2026, 3, 1));
        QCOMPARE(date.type(), int(HistoryItemDate));
        QVERIFY(date.serviceMsg());
        QVERIFY(!date.needCheck());
        QVERIFY(date.canForward());
        QVERIFY(!date.animating());
        QCOMPARE(date.toHistoryMessage(), nullptr);
        QCOMPARE(date.getMedia(), nullptr);
        QCOMPARE(date.selectedText(0xFFFFFFFFu), QString());

        // Unlike the bare item, which copies as "[-]", the bar gives an empty string for both the
        // copied and the notification text.
        BareBar bar;
        QCOMPARE(bar.type(), int(HistoryItemUnreadBar));
        QCOMPARE(bar.selectedText(0xFFFFFFFFu), QString());
        QCOMPARE(bar.notificationText(), QString());
        QVERIFY(!bar.hasPoint(0, 0));
        bar.getSymbol(symbol, after, upon, 0, 0);
        QCOMPARE(symbol, uint16(0));
        QVERIFY(!upon);
    }

    void mediaBaseDefaults() {
        BareMedia media;
        // resize() returns the height and not the width. Given 500 pixels the media keeps its
        // natural 200; given 120 it narrows to 120, and the height is 50 both times.
        QCOMPARE(media.resize(500, nullptr), 50);
        QCOMPARE(media.W(), 200);
        QCOMPARE(media.currentWidth(), 200);
        QCOMPARE(media.resize(120, nullptr), 50);
        QCOMPARE(media.currentWidth(), 120);
        // The base does not derive a height from the width it is given: even for 10 pixels it
        // answers with the stored 50.
        QCOMPARE(media.countHeight(nullptr, 10), 50);
        QVERIFY(media.isDisplayed());
        QVERIFY(!media.uploading());
        QVERIFY(!media.animating());
        QVERIFY(!media.hasReplyPreview());
        QVERIFY(!media.isImageLink());
        QVERIFY(media.canForward());
        QVERIFY(media.canStoreToOrvo());
        QCOMPARE(media.getCaption(), QString());
        // The default answer can be dereferenced; having no preview shows as an image for which
        // isNull() is true.
        QVERIFY(media.replyPreview()->isNull());
        const QString name = QStringLiteral("Ann");
        // The first flag picks between the two texts, and the second puts the name in front of
        // "got". When the first is set the name is left out even though the second is set too.
        QCOMPARE(media.dialogLastText(name, "sent", "got", false, true), QStringLiteral("Ann got"));
        QCOMPARE(media.dialogLastText(name, "sent", "got", true, true), QStringLiteral("sent"));
        QCOMPARE(media.dialogLastText(name, "sent", "got", false, false), QStringLiteral("got"));
    }

    // The rows hold functions that make the media, not the media itself. All rows are built before
    // mediaKinds() runs for the first one, so each object is created only after that run has
    // registered its peers. What the functions capture by pointer has to outlive this method,
    // hence the members.
    void mediaKinds_data() {
        QTest::addColumn<MediaMaker>("make");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("uploading");
        QTest::addColumn<bool>("displayed");
        QTest::addColumn<bool>("animating");
        QTest::addColumn<bool>("replyPreview");
        QTest::addColumn<bool>("forward");
        const ImagePtr thumb(QPixmap(8, 8), "PNG");
        _owned.append(thumb.get());
        const ImagePtr none;
        // All three sizes are the same ready pixmap, so there is nothing left to load and the
        // photo does not animate.
        _photoLoaded = std::make_unique<PhotoData>(QStringLiteral("p1"), 1, thumb, thumb, thumb);
        // Cloud pictures whose loaders never finish.
        const ImagePtr cloud(QStringLiteral("full-key"), QString(), 0, false, QString(), 8, 8);
        _owned.append(cloud.get());
        // No thumbnail and two pictures still to come: the photo answers that it is animating and
        // has no reply preview, yet it is displayed.
        _photoBare = std::make_unique<PhotoData>(QStringLiteral("p2"), 0, none, cloud, cloud);
        // The values follow the order of the columns: type, uploading, displayed, animating, reply
        // preview, forward. Five of them are bools, so a swapped pair would compile. The types are
        // plain numbers, so a kind whose type value changes fails here.
        QTest::newRow("photo, loaded, with a thumbnail")
            << MediaMaker([this] { return std::make_unique<HistoryPhoto>(_photoLoaded.get()); })
            << 0 << false << true << false << true << true;
        QTest::newRow("photo, nothing loaded, no thumbnail")
            << MediaMaker([this] { return std::make_unique<HistoryPhoto>(_photoBare.get()); }) << 0
            << false << true << true << false << true;
        // The status is set after construction, because it is what tells these rows apart. The
        // data is kept in _videos, and the media gets a plain pointer to it.
        const auto video = [this](const QString &id, int status, const ImagePtr &image) {
            auto made = std::make_unique<VideoData>(id, QString(), 1, 3, 8, 8, image, false,
                                                    QString(), 100);
            made->status = status;
            // Taken before the move, which leaves `made` empty. The pointer stays good when the
            // vector grows, since only the unique_ptrs move and not the objects they own.
            VideoData *data = made.get();
            _videos.push_back(std::move(made));
            return MediaMaker([data] { return std::make_unique<HistoryVideo>(data); });
        };
        // An upload counts as animating as well, and the reply preview comes from the thumbnail,
        // which the next two rows lack.
        QTest::newRow("video uploading")
            << video("v1", MediaFileUploading, thumb) << 1 << true << true << false << true << true;
        QTest::newRow("video ready, no thumbnail")
            << video("v2", MediaFileReady, none) << 1 << false << true << false << false << true;
        QTest::newRow("video failed")
            << video("v3", MediaFileFailed, none) << 1 << false << true << false << false << true;
        // The card holds only the name in its JSON. Whether it may be forwarded depends on the
        // peer registered under that name in mediaKinds(), so the names here and there must match.
        const auto card = [](const QString &name) {
            return MediaMaker([name] {
                return std::make_unique<HistoryContact>(
                    QStringLiteral(R"({"name":"%1","nickname":"N","orvoid":"n1"})").arg(name));
            });
        };
        QTest::newRow("card of a user")
            << card("u77") << 3 << false << true << false << false << true;
        // The only card that refuses: mediaKinds() registers this bot with setIsPublic(false). The
        // public bot and the plain user may both be forwarded.
        QTest::newRow("card of a bot that is not public")
            << card("bot_private") << 3 << false << true << false << false << false;
        QTest::newRow("card of a public bot")
            << card("bot_public") << 3 << false << true << false << false << true;
        const auto audio = [this](const QString &id, int status) {
            auto made = std::make_unique<AudioData>(id);
            made->status = status;
            AudioData *data = made.get();
            _audios.push_back(std::move(made));
            return MediaMaker([data] { return std::make_unique<HistoryAudio>(data); });
        };
        // An uploading voice message animates like an uploading video, but there is no picture to
        // show in a reply.
        QTest::newRow("voice uploading")
            << audio("a1", MediaFileUploading) << 4 << true << true << false << false << true;
        QTest::newRow("voice ready")
            << audio("a2", MediaFileReady) << 4 << false << true << false << false << true;
        const auto document = [this](const QString &id, int status, const ImagePtr &image) {
            auto made = std::make_unique<DocumentData>(id, QStringLiteral("a.pdf"), QString(), 1,
                                                       QStringLiteral("application/pdf"), image,
                                                       false, QString(), 100);
            made->status = status;
            DocumentData *data = made.get();
            _documents.push_back(std::move(made));
            return MediaMaker([data] { return std::make_unique<HistoryDocument>(data); });
        };
        // The thumbnail gives the file a reply preview, as it does for a video; the ready file
        // below has none.
        QTest::newRow("file uploading, with a thumbnail")
            << document("d1", MediaFileUploading, thumb) << 5 << true << true << false << true
            << true;
        QTest::newRow("file ready")
            << document("d2", MediaFileReady, none) << 5 << false << true << false << false << true;
        // The number is the page's pending state and also goes into its id, giving w0, w1 and w-1,
        // so no two rows share an id.
        const auto page = [](int pending) {
            return MediaMaker([pending] {
                return std::make_unique<HistoryWebPage>(
                    new WebPageData(QStringLiteral("w%1").arg(pending), WebPageArticle,
                                    QStringLiteral("https://example.org"), QString(), QString(),
                                    QStringLiteral("T"), QString(), QString(), pending));
            });
        };
        QTest::newRow("web page loaded") << page(0) << 8 << false << true << true << false << true;
        // Any pending value other than 0 in these rows hides the page: 1 and -1 both answer false
        // for displayed. Animating is true in all three, so it cannot be used to tell whether a
        // page has loaded.
        QTest::newRow("web page loading")
            << page(1) << 8 << false << false << true << false << true;
        QTest::newRow("web page without preview")
            << page(-1) << 8 << false << false << true << false << true;
        QTest::newRow("poll") << MediaMaker([] {
            return std::make_unique<HistoryVote>(QStringLiteral("g1"),
                                                 QStringLiteral(R"({"vote_id":3})"));
        }) << 9 << false << true
                              << false << false << true;
        QTest::newRow("review") << MediaMaker([] {
            return std::make_unique<HistoryReview>(QStringLiteral("g1"),
                                                   QStringLiteral(R"({"review_id":4})"));
        }) << 10 << false << true
                                << false << false << true;
        const auto articles = [](bool several, const QString &allow) {
            // The return type is written out because the two branches make different classes, and
            // a lambda cannot deduce one type from both.
            return MediaMaker([several, allow]() -> std::unique_ptr<HistoryMedia> {
                // The %1 sits inside the first article only. The inserted text brings its own
                // leading comma, so an empty string still leaves valid JSON, and the second
                // article never carries the setting.
                const QString content = QStringLiteral(R"([{"article_id":"a1","title":"One"%1},)"
                                                       R"({"article_id":"a2","title":"Two"}])")
                                            .arg(allow);
                if (several) return std::make_unique<HistoryArticles>("news", content);
                return std::make_unique<HistoryArticle>("u8", content);
            });
        };
        QTest::newRow("articles") << articles(true, "") << 11 << false << true << false << false
                                  << true;
        // One refusing article is enough to block the whole message, although the second says
        // nothing against it.
        QTest::newRow("articles, one not to be forwarded")
            << articles(true, R"(,"allow_forwarding":false)") << 11 << false << true << false
            << false << false;
        // The single kind gets the same two-article list, and the refusal in the first article
        // decides its answer.
        QTest::newRow("one article, not to be forwarded")
            << articles(false, R"(,"allow_forwarding":false)") << 12 << false << true << false
            << false << false;
        QTest::newRow("one article") << articles(false, R"(,"allow_forwarding":true)") << 12
                                     << false << true << false << false << true;
        // The photo is attached after construction, as the constructor does not take it here. It
        // may be null, which the first share row uses.
        const auto share = [](int pending, PhotoData *photo) {
            return MediaMaker([pending, photo] {
                auto *data = new WebPageData(QStringLiteral("s%1").arg(pending), WebPageArticle,
                                             QStringLiteral("https://example.org"), QString(),
                                             QStringLiteral("App"), QStringLiteral("T"), QString(),
                                             QString(), pending);
                data->photo = photo;
                return std::make_unique<HistoryShare>(QStringLiteral("{}"), data);
            });
        };
        QTest::newRow("share without a photo")
            << share(0, nullptr) << 13 << false << true << true << false << true;
        // Compared with the row above only the photo differs, and a loaded one is what stops the
        // animation.
        QTest::newRow("share whose photo is loaded")
            << share(0, _photoLoaded.get()) << 13 << false << true << false << false << true;
        // Two things change here: the pending value of 2 hides the share, and the unloaded photo
        // keeps it animating.
        QTest::newRow("share whose photo is not")
            << share(2, _photoBare.get()) << 13 << false << false << true << false << true;
    }
    void mediaKinds() {
        QFETCH(MediaMaker, make);
        QFETCH(int, type);
        QFETCH(bool, uploading);
        QFETCH(bool, displayed);
        QFETCH(bool, animating);
        QFETCH(bool, replyPreview);
        QFETCH(bool, forward);
        // The peers are locals registered by pointer, and they are in place before make() runs, so
        // a card finds them whether it looks while being built or when asked. They are registered
        // for every row, although only the cards need them.
        Xmpp::Bot storedBot(QStringLiteral("bot_public"));
        storedBot.setAutoSave(false);
        storedBot.setIsPublic(true);
        Xmpp::peerData()->addBot(&storedBot, false);
        Xmpp::Bot storedPrivate(QStringLiteral("bot_private"));
        storedPrivate.setAutoSave(false);
        storedPrivate.setIsPublic(false);
        Xmpp::peerData()->addBot(&storedPrivate, false);
        Xmpp::User storedUser(QStringLiteral("u77"));
        storedUser.setAutoSave(false);
        Xmpp::peerData()->addUser(&storedUser, false);

        std::unique_ptr<HistoryMedia> media = make();
        QCOMPARE(media->type(), type);
        QCOMPARE(media->uploading(), uploading);
        QCOMPARE(media->isDisplayed(), displayed);
        QCOMPARE(media->animating(), animating);
        QCOMPARE(media->hasReplyPreview(), replyPreview);
        QCOMPARE(media->canForward(), forward);
        // There is no column of its own for this: in every row the answer has to equal that of
        // canForward().
        QCOMPARE(media->canStoreToOrvo(), forward);
        // The media goes first and the registry is emptied next, while the peers it points to are
        // still in scope.
        media.reset();
        Xmpp::peerData()->clear();
    }

private:
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    TestSupport::FakeCloudImageLoaders _loaders;
    // Holds a pointer to _loaders, which is declared before it and therefore destroyed after it.
    std::unique_ptr<TestSupport::ScopedCloudImageLoaders> _useLoaders;
    // These own the data that the media objects reach through plain pointers, so they are kept
    // until cleanupTestCase(), after the last row has run.
    std::unique_ptr<PhotoData> _photoLoaded, _photoBare;
    std::vector<std::unique_ptr<VideoData>> _videos;
    std::vector<std::unique_ptr<AudioData>> _audios;
    std::vector<std::unique_ptr<DocumentData>> _documents;
    // Plain pointers that nothing here deletes by itself; cleanupTestCase() does it by hand.
    QVector<Image *> _owned;
};

// Supplies main() with the application object that pixmaps need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(HistoryBubbleTest)
#include "tst_historybubble.moc"
