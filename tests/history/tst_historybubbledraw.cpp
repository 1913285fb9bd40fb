// The message bubble: its height for a width, what it paints (bubble, failed mark, burn
// placeholder, media alone, reply block, jump highlight), its chat-list line and
// notification texts, and what each place of it answers to a hit test.

#include "BubbleWorld.h"
#include "InfoClearance.h"

#include "app/AppCorners.h"
#include "app/MediaRegistries.h"
#include "core/settings.h"
#include "history/HistoryContactMedia.h"
#include "history/HistoryMessagePlacement.h"
#include "history/HistoryPhotoMedia.h"
#include "history/HistoryTexts.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/peer/Bot.h"
#include "session/registry/Messages.h"
#include "session/sync/UserSettings.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/FakeHistoryHighlight.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/mediaservices.h"
#include "ui/widgets/twidget.h"

#include <QtTest>

using namespace BubbleWorld;

namespace {

// Paints the item alone on a white page exactly as high as the item, so a white pixel later means
// that nothing was painted there. The width is only the canvas's: nothing is laid out again, so it
// should be the width the item was last sized for.
QImage paintImage(const HistoryItem *item, int width, uint32 selection = 0) {
    QImage image(width, item->height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is handed on; a paint device should
        // not be read while a painter is still active on it.
        Painter p(&image);
        item->draw(p, selection);
    }
    return image;
}

// Draws onto a device that records text calls instead of pixels and returns the strings in the
// order they were painted. One visible line may arrive in several pieces, so tests that look for a
// longer phrase join the list first.
QStringList paintedTexts(const HistoryItem *item, uint32 selection = 0) {
    RecordingPaintDevice device(QSize(800, 600));
    {
        Painter p(&device);
        item->draw(p, selection);
    }
    QStringList texts;
    for (const RecordedText &text : device.engine.texts) texts << text.text;
    return texts;
}

// The text's rectangle as painted: the bubble below name and reply, right of the reply's bar.
QRect textRect(const HistoryMessage *item) {
    // Begins with the whole bubble and takes off what stands above or beside the text. QRect's
    // setTop and setLeft move one edge and leave the opposite one, so each step shrinks the
    // rectangle; the padding comes off last, from what is left.
    QRect r = placeBubble(item).bubble(item->height());
    if (item->displayFromName()) r.setTop(r.top() + st::msgNameFont->height);
    if (item->isReply()) {
        r.setTop(r.top() + item->getReplyHeight());
        // The same shift that resizeHeights expects to be missing from the text's width in a
        // reply; the two have to change together.
        r.setLeft(r.left() + st::msgMargin.left());
    }
    return r.marginsRemoved(st::msgPadding);
}

// The centre of the time as the hit tests find it.
QPoint timePoint(const HistoryMessage *item) {
    // Works back from the bubble's lower right corner: first to the right end of the time and its
    // marks, then left by their whole width, then on to the time within them and half its width.
    // It adds x and width because QRect's right() is one less than that sum.
    const QRect r = placeBubble(item).bubble(item->height());
    const int right = r.x() + r.width() + st::msgDateDelta.x() - st::msgPadding.right();
    const int bottom = r.y() + r.height() + st::msgDateDelta.y() - st::msgPadding.bottom();
    return QPoint(right - item->infoWidth() + item->timeLeft() + item->timeWidth() / 2,
                  bottom - st::msgDateFont->height / 2);
}

// Runs one hit test and returns the text of the link found. An empty string stands for no link,
// but a link without text would look the same, so tests that must tell them apart take the link
// itself through linkOut.
QString stateAt(const HistoryItem *item, QPoint at, HistoryCursorState *state = nullptr,
                TextLinkPtr *linkOut = nullptr) {
    TextLinkPtr link;
    // Starts as "in text" and not as the default, so a test that expects another state, such as
    // burnHidesItsText, also proves that getState writes it.
    HistoryCursorState cursor = HistoryInTextCursorState;
    item->getState(link, cursor, at.x(), at.y());
    if (state) *state = cursor;
    if (linkOut) *linkOut = link;
    return link ? link->text() : QString();
}

// Cloud pictures belong to no registry: the test frees those of the photo records its items
// made, after the records are gone.
QSet<Image *> gCloudImages;
// Does nothing for an item without photo media, so chatListLine can call it for each kind of
// message. The images are collected in a set because one image may be met more than once, and
// cleanupTestCase must delete it just once.
void adoptImages(const HistoryItem *item) {
    const auto *photo = dynamic_cast<const HistoryPhoto *>(item->getMedia());
    if (!photo) return;
    for (const ImagePtr *image : {&photo->photo()->thumb, &photo->photo()->medium,
                                  &photo->photo()->full, &photo->photo()->replyPreview}) {
        // Other kinds of image, and empty pointers, fail the cast and are left alone: this test
        // must not delete them.
        if (dynamic_cast<CloudImage *>(image->get())) gCloudImages.insert(image->get());
    }
}

} // namespace

// Each test builds its own World, has it make laid-out items, and then compares pixels, recorded
// texts or hit-test answers with positions computed from the style values. The widget environment,
// the corners and the icons are shared by the whole run; the process-wide settings that tests
// change are put back by cleanup or by the test itself.
class HistoryBubbleDrawTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. cleanupTestCase takes the icons, the corners and the
    // environment down again in the reverse order, so a new step here needs its counterpart at the
    // right place there.
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        historyInit();
        App::prepareAllCorners();
        setBubbleIcons();
    }
    void cleanupTestCase() {
        clearBubbleIcons();
        App::releaseCorners();
        _env.reset();
        // The call does the clearing as well as giving the checked answer, so it cannot be dropped
        // as a mere assertion. It has to come before the deletion below, because photo records
        // still point to the collected images until then.
        QVERIFY(!App::clearMediaRegistries());
        qDeleteAll(gCloudImages);
        gCloudImages.clear();
    }
    // Qt Test calls this after each test function and after each data row, failed ones included.
    // What one row sets globally, such as the user's own id in chatListLine or the switched-off
    // labels in receiptLabel, therefore does not reach the next.
    void cleanup() {
        *const_cast<QPixmap *>(App::securityIcon()) = QPixmap();
        Xmpp::setSelf(QString());
        Xmpp::userSettings(Xmpp::userSettingsName()).showReceiptsLabel = true;
    }

    // ---- resize ----

    void resizeHeights() {
        World world;
        // The expected heights are put together from the style values and not written as numbers,
        // so a change of style does not break the test while a change of the formula does.
        const int margins = st::msgMargin.top() + st::msgMargin.bottom();
        const int pads = st::msgPadding.top() + st::msgPadding.bottom();
        const int name = st::msgNameFont->height;

        HistoryMessage *text = world.item(
            world.message("t", world.single, false, QStringLiteral("short")), world.single);
        // An incoming one-to-one message has no name row, so its height is just the text, the
        // bubble's padding and the outer margins.
        QCOMPARE(text->height(), text->minHeight() + pads + margins);
        // Below the least width the height stays.
        const int kept = text->height();
        QCOMPARE(text->resize(189), kept);
        QCOMPARE(text->resize(10), kept);

        HistoryMessage *inGroup = world.item(
            world.message("g", world.group, false, QStringLiteral("short")), world.group);
        // In a group an incoming bubble also carries its sender's name, which adds exactly one
        // line of the name font.
        QCOMPARE(inGroup->height(), inGroup->minHeight() + name + pads + margins);

        // The placeholder's height does not contain the text's height at all: it is a fixed sum,
        // so the length of the hidden text cannot be read from the size of the bubble.
        const int burnBase = 35 + st::msgPadding.top() + 2 * st::msgPadding.bottom() + margins;
        Xmpp::Message *burnt = world.message("b", world.single, false, QStringLiteral("secret"));
        burnt->setBurnType(Xmpp::Message::BurnShould);
        QCOMPARE(world.item(burnt, world.single)->height(), burnBase);
        Xmpp::Message *burntInGroup = world.message("bg", world.group, false, "secret");
        burntInGroup->setBurnType(Xmpp::Message::BurnShould);
        // With a name row the placeholder grows by more than the name: one further top padding
        // separates the name from the icon. burnPlaceholder counts the same extra padding when it
        // looks for the icon.
        QCOMPARE(world.item(burntInGroup, world.group)->height(),
                 burnBase + st::msgPadding.top() + name);

        Xmpp::Message *quoting = world.message("r", world.single, false, QStringLiteral("short"));
        World::quote(quoting, "u8@example.org", Xmpp::Message::Text, "earlier");
        HistoryMessage *reply = world.item(quoting, world.single);
        // Items made without a width are laid out for 600 pixels. The bubble may take that less
        // both side margins, but no more than the style's greatest width.
        const int width =
            qMin(600 - st::msgMargin.left() - st::msgMargin.right(), int(st::msgMaxWidth));
        // The quoted block makes the bubble take the full width even though the text is just
        // "short". The text then loses the side padding and the shift that keeps it right of the
        // reply's bar.
        QCOMPARE(reply->textCachedWidth(),
                 width - st::msgPadding.left() - st::msgPadding.right() - st::msgMargin.left());
        // One top padding more than in a plain message: it stands between the reply block and the
        // text.
        QCOMPARE(reply->height(), reply->textCachedHeight() + reply->getReplyHeight() +
                                      st::msgPadding.top() + pads + margins);
        // The block is two lines high: the quoted sender's name and one line of digest.
        QCOMPARE(reply->getReplyHeight(),
                 st::msgNameFont->height + st::webPageDescriptionFont->height);
    }

    // The text's height is counted again only for a new text width.
    void textHeightCountedOncePerWidth() {
        World world;
        HistoryMessage *item =
            world.item(world.message("t", world.single, false, QString(300, QLatin1Char('w'))),
                       world.single, 800);
        // The counter is static and so shared by all items, including those of earlier tests; only
        // its change from this reading means anything. If it stands at n here, it must be n after
        // the widths 800 and 900, n + 1 after the first 400 and still n + 1 after the second.
        const int before = HistoryMessage::textHeightCounts();
        item->resize(800);
        item->resize(900); // both clamp to the greatest bubble width: the same text width
        QCOMPARE(HistoryMessage::textHeightCounts(), before);
        // Narrower than the greatest bubble, so the text gets a new width and its lines must be
        // broken again: one count.
        item->resize(400);
        QCOMPARE(HistoryMessage::textHeightCounts(), before + 1);
        // The same width a second time must be answered from the cached height.
        item->resize(400);
        QCOMPARE(HistoryMessage::textHeightCounts(), before + 1);
        // A long text narrower than its natural width takes the counted height.
        QCOMPARE(item->height(), item->textCachedHeight() + st::msgPadding.top() +
                                     st::msgPadding.bottom() + st::msgMargin.top() +
                                     st::msgMargin.bottom());
    }

    // ---- painting ----

    // Painting and the hit tests place the bubble alike: its middle is the bubble's colour and
    // a point, a pixel outside it is the page and no point.
    void paintedWhereHit_data() {
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("group");
        QTest::newRow("outgoing") << true << false;
        QTest::newRow("incoming") << false << false;
        // The group row is an incoming one because the test looks for the sender's photo whenever
        // the group flag is set.
        QTest::newRow("incoming in a group") << false << true;
    }
    void paintedWhereHit() {
        QFETCH(bool, out);
        QFETCH(bool, group);
        World world;
        History *chat = group ? world.group : world.single;
        HistoryMessage *item = world.item(world.message("m", chat, out, "hello there"), chat);
        // Positions come from placeBubble and not from fixed numbers, so the drawing and hasPoint
        // are both held against one placement.
        const QRect bubble = placeBubble(item).bubble(item->height());
        const QImage image = paintImage(item, 600);
        // Half way down, but just three pixels in from the left edge: there the padding leaves the
        // plain background, and no letter can change the colour.
        const QPoint middle(bubble.left() + 3, bubble.center().y());
        QCOMPARE(QColor(image.pixel(middle)), (out ? st::msgOutBg : st::msgInBg)->color);
        QVERIFY(item->hasPoint(middle.x(), middle.y()));
        // QRect's right() is the last column inside. For a bubble at 100 that is 50 wide it is
        // 149, the first column outside is 150, and this point lies at 151, clear of the edge
        // itself.
        const QPoint outside(bubble.right() + 2, bubble.center().y());
        QCOMPARE(QColor(image.pixel(outside)), QColor(Qt::white));
        QVERIFY(!item->hasPoint(outside.x(), outside.y()));
        // An outgoing bubble is pushed to the right and ends one left margin short of the page's
        // edge. The sum of left and width is the first column past the bubble, which is why
        // right() is not used.
        if (out) QCOMPARE(bubble.left() + bubble.width(), 600 - st::msgMargin.left());
        if (group) {
            // The sender's photo at the margin, whole: the bubble starts right of it.
            for (const int x :
                 {st::msgPhotoSize / 4, st::msgPhotoSize / 2, st::msgPhotoSize * 3 / 4}) {
                // Samples at a quarter, a half and three quarters of the photo's width show that
                // no part of it is hidden by the bubble. The photo's top is measured from the
                // item's top with the bottom margin, as the hit tests do too.
                const QPoint photo(st::msgMargin.left() + x,
                                   st::msgMargin.bottom() + st::msgPhotoSize / 2);
                QCOMPARE(QColor(image.pixel(photo)), photoColour());
            }
            QVERIFY(bubble.left() >= st::msgMargin.left() + st::msgPhotoSize);
        }
    }

    // A long last line leaves the time and its marks no room: they go to a line of their own,
    // tall enough that none of them covers the text, whatever the length of the text.
    void infoKeepsClearOfTheText_data() {
        QTest::addColumn<bool>("out");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("width");
        QTest::newRow("incoming in a group, wide") << false << true << 650;
        QTest::newRow("outgoing in a group, wide") << true << true << 650;
        QTest::newRow("incoming in a group, narrow") << false << true << 480;
        QTest::newRow("outgoing in a group, narrow") << true << true << 480;
        QTest::newRow("incoming one to one") << false << false << 560;
    }
    void infoKeepsClearOfTheText() {
        QFETCH(bool, out);
        QFETCH(bool, group);
        QFETCH(int, width);
        // Must come before the cache keys are read below: a pixmap's key changes with its
        // contents, and an older key would not match the icon that is painted.
        setIcon(App::securityIcon(), QColor(0, 160, 0), 15);
        World world;
        History *chat = group ? world.group : world.single;
        // The recorded pixmaps are recognised by these keys: the security icon on its own and the
        // sprite sheet from which the other marks are cut.
        const QVector<qint64> marks{App::securityIcon()->cacheKey(), Ui::spriteSheet().cacheKey()};
        const QStringList texts = InfoClearance::growingTexts();
        // Goes through texts of growing length, since a collision may appear only where the last
        // line ends just short of the time. Each length gets a message id and an item of its own.
        for (int i = 0; i < texts.size(); ++i) {
            Xmpp::Message *stored =
                world.message(QStringLiteral("m%1").arg(i), chat, out, texts[i]);
            // Set so that the security icon is painted beside the time and takes its share of the
            // room.
            stored->setSecurity(true);
            HistoryMessage *item = world.item(stored, chat, width);
            RecordingPaintDevice device(QSize(width, item->height()));
            {
                Painter p(&device);
                item->draw(p, 0);
            }
            // The result describes the collision, and an empty string means that there is none.
            // The check below prints it together with the text, so a failure names the length that
            // caused it.
            const QString overlap = InfoClearance::overlap(device.engine, textRect(item), marks);
            QVERIFY2(overlap.isEmpty(), qPrintable(texts[i] + QStringLiteral(": ") + overlap));
        }
    }

    // Left of the bubble by the icon's width and the padding, vertically centred; nothing
    // there while the message is delivered.
    void failedMark() {
        World world;
        Xmpp::Message *stored = world.message("f", world.single, true, "not sent");
        stored->setState(Xmpp::Message::Error);
        HistoryMessage *item = world.item(stored, world.single);
        const int left = placeBubble(item).left;
        // With a bubble starting at 400, a left padding of 10 and an item 60 high, the mark covers
        // x from 374 to 389 and y from 22 to 37. These limits are inclusive, as in QRect's corner
        // functions used below.
        const QRect mark(left - 16 - st::msgPadding.left(), (item->height() - 16) / 2, 16, 16);
        QImage image = paintImage(item, 600);
        QCOMPARE(QColor(image.pixel(mark.topLeft())), failedColour());
        QCOMPARE(QColor(image.pixel(mark.bottomRight())), failedColour());
        // One pixel diagonally beyond each corner must be bare page. Together with the two corners
        // inside, this fixes both the place and the size of the mark.
        QCOMPARE(QColor(image.pixel(mark.topLeft() - QPoint(1, 1))), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(mark.bottomRight() + QPoint(1, 1))), QColor(Qt::white));
        // Delivered: the receipt label may stand there, the mark does not.
        stored->setState(Xmpp::Message::Success);
        image = paintImage(item, 600);
        for (int y = mark.top(); y <= mark.bottom(); ++y) {
            for (int x = mark.left(); x <= mark.right(); ++x) {
                QVERIFY(QColor(image.pixel(x, y)) != failedColour());
            }
        }
    }

    // The placeholder's icon, label and time; never the text.
    void burnPlaceholder() {
        World world;
        Xmpp::Message *stored = world.message("b", world.group, false, "the secret words");
        stored->setBurnType(Xmpp::Message::BurnShould);
        HistoryMessage *item = world.item(stored, world.group);
        const QStringList texts = paintedTexts(item);
        QVERIFY2(texts.contains("Self-destroy message"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(item->timeText()));
        // The sender's name stays visible in a group; just the content is withheld.
        QVERIFY(texts.contains("Annie"));
        // Checks the recorded strings and not the pixels, so the secret would be found even if it
        // were painted over afterwards.
        for (const QString &text : texts) QVERIFY2(!text.contains("secret"), qPrintable(text));
        const QImage image = paintImage(item, 600);
        // Counts down from the item's top: the outer margin, the bubble's padding, the name row,
        // and the second padding that only a placeholder with a name has.
        const int top = st::msgMargin.top() + st::msgPadding.top() + st::msgNameFont->height +
                        st::msgPadding.top();
        const QPoint icon(placeBubble(item).left + st::msgPadding.left() + 17, top + 17);
        QCOMPARE(QColor(image.pixel(icon)), burnColour());
    }

    // An item that is just media paints the media alone: no bubble of the message, no name
    // and no time of its own.
    void justMedia() {
        World world;
        const QString card = QStringLiteral(R"({"name":"u8","nickname":"Bert","orvoid":"b8"})");
        Xmpp::Message *stored = world.message("c", world.group, false, card, Xmpp::Message::Card);
        HistoryMessage *item = world.item(stored, world.group);
        // Makes sure the card is really laid out as media alone; otherwise the checks below would
        // describe an ordinary bubble.
        QVERIFY(item->justMedia());
        RecordingPaintDevice device(QSize(800, 600));
        {
            Painter p(&device);
            item->draw(p, 0);
        }
        QStringList texts;
        for (const RecordedText &text : device.engine.texts) texts << text.text;
        QVERIFY(texts.contains("Bert"));
        // The card may paint the time itself, so no occurrence and one are both accepted; two
        // would mean that the message had added its own.
        QVERIFY2(!texts.contains(item->timeText()) || texts.count(item->timeText()) == 1,
                 qPrintable(texts.join('|')));
        // Painted at the media's place: the card's own first text starts right of the bubble's
        // left edge, never in the photo's column.
        const int left = placeBubble(item).left;
        for (const RecordedText &text : device.engine.texts) {
            // The position is recorded in device coordinates, after the painter's translation. The
            // item is drawn at the device's origin, so it can be compared directly with the
            // bubble's left edge.
            QVERIFY(text.devicePosition.x() >= left);
        }
    }

    // A message that is only its media paints inside its own height: the margin below the
    // bubble stays the list's, so the next message is never painted over or under it.
    void mediaStaysInsideItsItem_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::newRow("contact card")
            << int(Xmpp::Message::Card) << R"({"name":"u8","nickname":"Bert","orvoid":"b8"})";
        // The content is empty because a file message is described by the attachment that the test
        // adds for this type.
        QTest::newRow("file") << int(Xmpp::Message::File) << "";
    }
    void mediaStaysInsideItsItem() {
        QFETCH(int, type);
        QFETCH(QString, content);
        World world;
        Xmpp::Message *stored =
            world.message("m", world.single, true, content, Xmpp::Message::ChatMessageType(type));
        if (type == Xmpp::Message::File) {
            // Attached before the item is made, so the file's media finds its name and size. The
            // path is made up: no such file has to exist.
            Xmpp::Attachment attachment;
            attachment.setSourceUrl(QStringLiteral("/nowhere/note.txt"));
            attachment.setSourceKey(QStringLiteral("k_note.txt"));
            (void)attachment.setSourceSize(27);
            stored->setAttachment(attachment);
        }
        HistoryMessage *item = world.item(stored, world.single);
        QVERIFY(item->justMedia());
        const QImage image = paintImage(item, 600);
        const int left = placeBubble(item).left;
        const int middle = left + item->getMedia()->W() / 2;
        // Two pixels above the margin, in the middle column of the media, something must be
        // painted. This shows that the media reaches down to the bubble's end, so the white pixels
        // below are not due to a card that is too short.
        QVERIFY(image.pixelColor(middle, item->height() - st::msgMargin.bottom() - 2) !=
                QColor(Qt::white));
        // The bubble's shadow takes the upper half of the margin.
        for (int y = item->height() - st::msgMargin.bottom() / 2; y < item->height(); ++y) {
            // For an item 100 high with a bottom margin of 8, the rows 96 to 99 must be white,
            // while 92 to 95 may hold the shadow.
            QCOMPARE(image.pixelColor(middle, y), QColor(Qt::white));
        }
    }

    // The media rows use "x" as content, which is no valid description of any media: their digest
    // must follow from the type alone. A share is parsed for its title, and text and polls are
    // passed on unchanged.
    void replyDigest_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("digest");
        QTest::newRow("audio") << int(Xmpp::Message::Audio) << "x"
                               << "Audio Message Received";
        QTest::newRow("image") << int(Xmpp::Message::Image) << "x"
                               << "Image Message Received";
        QTest::newRow("video") << int(Xmpp::Message::Video) << "x"
                               << "Video Message Received";
        QTest::newRow("file") << int(Xmpp::Message::File) << "x"
                              << "File Message Received";
        QTest::newRow("card") << int(Xmpp::Message::Card) << "x"
                              << "Card Message Received";
        QTest::newRow("share: the trimmed title")
            << int(Xmpp::Message::Share) << R"({"ov_share_web_title":"  Team calendar "})"
            << "[Share]Team calendar";
        // Valid JSON, but an array: no title can be read from it, and the bare prefix remains.
        QTest::newRow("share that is not an object")
            << int(Xmpp::Message::Share) << R"(["ov_share_web_title"])"
            << "[Share]";
        QTest::newRow("text as it stands") << int(Xmpp::Message::Text) << "see you at 5"
                                           << "see you at 5";
        // A poll has no digest wording of its own, so its raw content is shown.
        QTest::newRow("poll as it stands") << int(Xmpp::Message::GroupVote) << "{\"vote_id\":1}"
                                           << "{\"vote_id\":1}";
        // Markup of the peer's shows as text and makes no link.
        QTest::newRow("markup stays text")
            << int(Xmpp::Message::Text) << R"([a href="https://evil.example"]x[/a])"
            << R"([a href="https://evil.example"]x[/a])";
    }
    void replyDigest() {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, digest);
        World world;
        Xmpp::Message *stored = world.message("r", world.group, false, "answer");
        // The quoted address carries a host and a resource, "/desk", to prove that both are cut
        // off before the member is looked up by "u8".
        World::quote(stored, QStringLiteral("u8@example.org/desk"), type, content);
        HistoryMessage *item = world.item(stored, world.group);
        // Compares the digest as a string first and then as painted, so a failure tells whether
        // the wording or the drawing is wrong.
        QCOMPARE(item->replyPreviewText(), digest);
        const QStringList texts = paintedTexts(item);
        // The pieces are joined without a separator because a digest with spaces or markup may be
        // painted in several parts.
        QVERIFY2(texts.join(QString()).contains(digest), qPrintable(texts.join('|')));
        // The quoted sender by the part of the address before "@": the member's name.
        QVERIFY2(texts.contains("Bert"), qPrintable(texts.join('|')));
        // The reply block itself is no link.
        const QRect bubble = placeBubble(item).bubble(item->height());
        const QPoint block(bubble.left() + st::msgMargin.left() + st::msgPadding.left() + 2,
                           st::msgPadding.top() + st::msgNameFont->height +
                               st::msgNameFont->height + 2);
        QCOMPARE(stateAt(item, block), QString());
    }

    // A text with a link asks for its preview (and marks the item asked) only while its
    // stored message is there; one whose message is gone still paints whole.
    void linkPreview() {
        {
            // The World has a scope of its own so that its items are gone before the message store
            // is cleared at the end of the test.
            World world;
            // This message is made by the World but never added to the message store, so to the
            // preview code it is one whose stored message is gone.
            HistoryMessage *gone =
                world.item(world.message("gone", world.single, false, "see https://example.org/a"),
                           world.single);
            const QString painted = paintedTexts(gone).join(QString());
            QVERIFY2(painted.contains("example.org"), qPrintable(painted));
            QVERIFY(painted.contains(gone->timeText()));
            // Painting must not mark the item as asked, since nothing was there to ask for.
            QVERIFY(!gone->getParseArticleState());

            auto *stored = new Xmpp::Message(QStringLiteral("kept"));
            stored->setWith(QStringLiteral("u8"));
            stored->setSrc(QStringLiteral("u8"));
            stored->setDir(Xmpp::Message::Recv);
            stored->setTimestamp(QStringLiteral("1000"));
            stored->setType(Xmpp::Message::Text);
            stored->setContent(QStringLiteral("see https://example.org/b"));
            // From here on the message can be found in the store, which is the one condition the
            // first item lacked. The test does not delete it; the clear() at the end empties the
            // store.
            Xmpp::messageData()->addMessage(QStringLiteral("u8"), stored);
            HistoryMessage *kept = world.item(stored, world.single);
            // Called for its side effect: painting is what asks for the preview. The returned
            // texts are of no interest here.
            paintedTexts(kept);
            QVERIFY(kept->getParseArticleState());
        }
        Xmpp::messageData()->clear();
    }

    // Half the fade-in, half the fade-out: the same half opacity; stopped once after both.
    void highlight() {
        World world;
        TestSupport::FakeHistoryHighlight highlight;
        TestSupport::ScopedHistoryHighlight useHighlight(&highlight);
        HistoryMessage *item =
            world.item(world.message("h", world.single, true, "look here"), world.single);
        // The fake answers for this item's id; its time and its count of stops are then set and
        // read directly, so the test needs no real clock.
        highlight.item = item->uuid();
        const QImage plain = paintImage(item, 600);
        // The expected picture is made by laying the overlay over the plain one with a painter, so
        // blending rounds in the same way as in the item's own drawing.
        QImage reference = plain;
        {
            QPainter p(&reference);
            p.setOpacity(0.5);
            // The message is outgoing, hence the overlay colour of the outgoing text style. It
            // covers the item's full width and not just the bubble.
            p.fillRect(0, 0, 600, item->height(), st::outTextStyle.selectOverlayColor->color);
        }
        // Lies in the margin outside the bubble, where there is just page and overlay, so the
        // pixel depends on the opacity alone.
        const QPoint corner(2, 2);
        const quint64 fadeIn = quint64(st::activeFadeInDuration);
        const quint64 fadeOut = quint64(st::activeFadeOutDuration);
        // Taking 200 for the fade-in and 1000 for the fade-out, the times tried are 100 and 700,
        // both at half opacity, then 1200, the last moment that still counts as running, and 1201,
        // the first that ends it.
        highlight.ms = fadeIn / 2;
        QCOMPARE(paintImage(item, 600).pixel(corner), reference.pixel(corner));
        highlight.ms = fadeIn + fadeOut / 2;
        QCOMPARE(paintImage(item, 600).pixel(corner), reference.pixel(corner));
        QCOMPARE(highlight.stops, 0);
        highlight.ms = fadeIn + fadeOut;
        paintImage(item, 600);
        // The exact end still belongs to the fade-out. A stop at this point would be one step too
        // early.
        QCOMPARE(highlight.stops, 0);
        highlight.ms = fadeIn + fadeOut + 1;
        // Past the end, the painting itself calls for the stop, and the same painting already
        // shows the item without overlay.
        QCOMPARE(paintImage(item, 600).pixel(corner), plain.pixel(corner));
        QCOMPARE(highlight.stops, 1);
        // Zero stands for no highlight: the item is plain, and painting it must not ask for
        // another stop.
        highlight.ms = 0;
        QCOMPARE(paintImage(item, 600).pixel(corner), plain.pixel(corner));
        QCOMPARE(highlight.stops, 1);
    }

    // ---- texts ----

    // The line under the chat's name: a text message after its sender's name and a colon (the
    // name a link), a media message's words reading on from the sender's name in a group, a
    // card whose line is its own text after the name and a colon; outgoing and one-to-one
    // lines without a name.
    void chatListLine_data() {
        QTest::addColumn<QString>("chat");
        QTest::addColumn<bool>("out");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("burn");
        QTest::addColumn<QString>("line");
        // True where the line begins with a linked name. Only text messages have it, including the
        // "You" of outgoing ones; media, articles, shared pages and burnt messages show the name
        // as plain text.
        QTest::addColumn<bool>("linked");
        using M = Xmpp::Message;
        const int text = M::Text;
        QTest::newRow("group, incoming")
            << "group" << false << text << false << "Annie: hi" << true;
        QTest::newRow("one to one, outgoing: You")
            << "single" << true << text << false << "You: hi" << true;
        QTest::newRow("one to one, incoming")
            << "single" << false << text << false << "hi" << false;
        // The third field is the wording that follows the sender's name or stands alone. The
        // fourth is a whole line, since "You sent a file" cannot be put together from "You" and
        // "sent you a file".
        const struct {
            const char *name;
            int type;
            const char *words;
            const char *own;
        } media[] = {
            {"a file", M::File, "sent you a file", "You sent a file"},
            {"a picture", M::Image, "sent you a picture", "You sent a picture"},
            {"a voice message", M::Audio, "sent you a piece of audio", "You sent a piece of audio"},
            {"a card", M::Card, "sent you a card", "You sent a card"},
        };
        // Each kind gives three rows: from someone in a group, from the other side one to one, and
        // one's own in a group. Note the missing colon after "Annie": the words read on as a
        // sentence.
        for (const auto &kind : media) {
            const QString words = QString::fromLatin1(kind.words);
            QTest::newRow(qPrintable(QStringLiteral("group, %1").arg(kind.name)))
                << "group" << false << kind.type << false << "Annie " + words << false;
            QTest::newRow(qPrintable(QStringLiteral("one to one, %1").arg(kind.name)))
                << "single" << false << kind.type << false << words << false;
            QTest::newRow(qPrintable(QStringLiteral("group, own %1").arg(kind.name)))
                << "group" << true << kind.type << false << kind.own << false;
        }
        // An article and a shared page bring a text of their own, so the name is followed by a
        // colon as for a text message, but is no link.
        QTest::newRow("group, an article") << "group" << false << int(M::ChannelArticle) << false
                                           << "Annie: [Channel]One" << false;
        QTest::newRow("one to one, an article")
            << "single" << false << int(M::ChannelArticle) << false << "[Channel]One" << false;
        QTest::newRow("group, a shared page")
            << "group" << false << int(M::Share) << false << "Annie: [Share]Page" << false;
        // The stored text is "hi", yet the line must not show it: a burnt message is worded like
        // media.
        QTest::newRow("group, burnt")
            << "group" << false << text << true << "Annie sent you a self-destroy message" << false;
        QTest::newRow("one to one, burnt")
            << "single" << false << text << true << "sent you a self-destroy message" << false;
    }
    void chatListLine() {
        QFETCH(QString, chat);
        QFETCH(bool, out);
        QFETCH(int, type);
        QFETCH(bool, burn);
        QFETCH(QString, line);
        QFETCH(bool, linked);
        World world;
        // The user's own id has to be known before the item is made; outgoing messages below get
        // the same id as their source. cleanup empties it again.
        Xmpp::setSelf(QStringLiteral("u1"));
        Xmpp::User self(QStringLiteral("u1"));
        self.setAutoSave(false);
        self.setNickname(QStringLiteral("Me"));
        Xmpp::peerData()->addUser(&self, false);
        History *history = chat == "group" ? world.group : world.single;
        // Cards, articles and shares need content that can be parsed, as their lines or media are
        // built from it. The remaining media types get an empty content, because their line
        // depends on the type alone.
        QString content = QStringLiteral("hi");
        if (type == Xmpp::Message::Card) {
            content = QStringLiteral(R"({"name":"u8","nickname":"B"})");
        } else if (type == Xmpp::Message::ChannelArticle) {
            content =
                QStringLiteral(R"([{"article_id":"a1","channel_inner_id":"c1","title":"One"}])");
        } else if (type == Xmpp::Message::Share) {
            content = QStringLiteral(R"({"ov_share_web_title":"Page"})");
        } else if (type != Xmpp::Message::Text) {
            content.clear();
        }
        Xmpp::Message *stored =
            world.message("d", history, out, content, Xmpp::Message::ChatMessageType(type));
        if (out) stored->setSrc(QStringLiteral("u1"));
        if (burn) stored->setBurnType(Xmpp::Message::BurnShould);
        HistoryMessage *item = world.item(stored, history);
        // Of the kinds tried here only the picture makes a photo record, whose images must be
        // remembered before the item is gone.
        adoptImages(item);
        // A null owner tells drawInDialog that the cache belongs to no item yet, so it has to
        // build the line and note the item it was built for.
        const HistoryItem *cacheFor = nullptr;
        Text cache;
        // Never filled and never looked at: the test reads the cached text, and the image is
        // needed just as something to paint on.
        QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
        Painter p(&image);
        item->drawInDialog(p, QRect(0, 0, 300, 40), false, cacheFor, cache);
        QCOMPARE(cacheFor, item);
        QCOMPARE(cache.original(), line);
        QCOMPARE(cache.links().size() == 1, linked);
    }

    void notificationTexts() {
        World world;
        HistoryMessage *inGroup = world.item(
            world.message("n1", world.group, false, QString(256, QLatin1Char('x'))), world.group);
        QCOMPARE(inGroup->notificationHeader(), QStringLiteral("Annie"));
        // 256 characters are one too many: the first 255 stay and three dots follow, 258
        // characters in all. The second message, with exactly 255, keeps its text and gets no
        // dots.
        QCOMPARE(inGroup->notificationText(), QString(255, QLatin1Char('x')) + "...");
        HistoryMessage *alone = world.item(
            world.message("n2", world.single, false, QString(255, QLatin1Char('y'))), world.single);
        // One to one, the header adds no sender's name and stays empty.
        QCOMPARE(alone->notificationHeader(), QString());
        QCOMPARE(alone->notificationText(), QString(255, QLatin1Char('y')));
    }

    // ---- hit tests ----

    void hitTests() {
        World world;
        // An incoming group message with a quote has each of the rows at once: photo, name, reply
        // block, text and time. Its text is nothing but a link, so a hit on the text can be told
        // by the link's text.
        Xmpp::Message *stored =
            world.message("h", world.group, false, QStringLiteral("https://example.org/page"));
        World::quote(stored, "u8", Xmpp::Message::Text, "earlier words");
        HistoryMessage *item = world.item(stored, world.group);
        const QRect bubble = placeBubble(item).bubble(item->height());
        const QString sender = Xmpp::peerData()->user("u7")->link()->text();
        // stateAt returns an empty string for no link. With an empty sender's name the comparisons
        // below would succeed even if nothing were hit.
        QVERIFY(!sender.isEmpty());

        const QPoint photo(st::msgMargin.left() + 2, st::msgMargin.bottom() + 2);
        QCOMPARE(stateAt(item, photo), sender);
        const QPoint name(bubble.left() + st::msgPadding.left() + 2,
                          bubble.top() + st::msgPadding.top() + 2);
        QCOMPARE(stateAt(item, name), sender);
        // Beyond the name's natural width the name row gives nothing.
        const QPoint pastName(name.x() + item->dialogName().maxWidth() + 4, name.y());
        // Confirms that the point is still within the row, so the empty answer comes from the end
        // of the name and not from leaving the bubble.
        QVERIFY(pastName.x() < bubble.right() - st::msgPadding.right());
        QCOMPARE(stateAt(item, pastName), QString());

        const QRect text = textRect(item);
        HistoryCursorState state = HistoryDefaultCursorState;
        QCOMPARE(stateAt(item, text.topLeft() + QPoint(4, 4), &state),
                 QStringLiteral("https://example.org/page"));
        QCOMPARE(state, HistoryInTextCursorState);
        // Left of the text's shift the reply's room holds no link.
        QCOMPARE(stateAt(item, QPoint(text.left() - st::msgMargin.left() + 2, text.top() + 4)),
                 QString());

        // The same variable held "in text" from the check above, so the date state seen here must
        // come from this call.
        stateAt(item, timePoint(item), &state);
        QCOMPARE(state, HistoryInDateCursorState);

        // upon starts as false and must turn true, so an untouched variable cannot pass. The point
        // lies one pixel inside the text's left edge, on the first letter, hence symbol 0.
        uint16 symbol = 0;
        bool after = true, upon = false;
        item->getSymbol(symbol, after, upon, text.left() + 1, text.top() + 4);
        QVERIFY(upon);
        QCOMPARE(symbol, uint16(0));
        // The item passes the selection to its text unchanged: positions in the item are positions
        // in the text, with nothing added for the name or the quote.
        QCOMPARE(item->adjustSelection(2, 3, TextSelectWords),
                 item->text().adjustSelection(2, 3, TextSelectWords));
    }

    void receiptLabel_data() {
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("showLabels");
        QTest::addColumn<bool>("linked");
        QTest::newRow("someone read") << int(Xmpp::Message::groupSomeoneRead) << true << true;
        QTest::newRow("someone burnt") << int(Xmpp::Message::groupSomeoneBurnt) << true << true;
        // With nobody left who has not read the message, the label gives no link, even though
        // labels are switched on.
        QTest::newRow("all read") << int(Xmpp::Message::groupAllRead) << true << false;
        QTest::newRow("labels off") << int(Xmpp::Message::groupSomeoneRead) << false << false;
    }
    void receiptLabel() {
        QFETCH(int, read);
        QFETCH(bool, showLabels);
        QFETCH(bool, linked);
        World world;
        // A process-wide setting, which cleanup sets back to true after the row.
        Xmpp::userSettings(Xmpp::userSettingsName()).showReceiptsLabel = showLabels;
        Xmpp::Message *stored = world.message("r", world.group, true, "sent out");
        stored->setReadState(Xmpp::Message::ReadStatus(read));
        HistoryMessage *item = world.item(stored, world.group);
        paintImage(item, 600); // the label's width is the last paint's
        const int left = placeBubble(item).left;
        const int label = item->receiptLabelWidth();
        // The middle of the label, left of the bubble and its padding. With the bubble at 300, a
        // padding of 10 and a label 40 wide, x is 270. A label of width 0 counts as 2, which gives
        // 289, so the point still lies outside the padding.
        const QPoint at(left - st::msgPadding.left() - qMax(label, 2) / 2, item->height() / 2);
        TextLinkPtr link;
        stateAt(item, at, nullptr, &link);
        QCOMPARE(link == item->groupReadStateLink(), linked);
        // The line above would also accept some other link in the unlinked rows; this one demands
        // that there is none at all.
        QCOMPARE(bool(link), linked);
        // The receipt mark the last paint recorded, relative to the bubble's left edge.
        if (showLabels) {
            const QRect mark = item->statusIconRect().translated(left, 0);
            QVERIFY(mark.isValid());
            stateAt(item, mark.center(), nullptr, &link);
            QCOMPARE(link == item->groupReadStateLink(), linked);
        }
    }

    // On a high-density screen the mark's hit area is its logical size, as painted.
    void failedMarkRetina() {
        // These three values are global, so they are kept here and put back before the first
        // check.
        const bool retina = cRetina();
        const double factor = cRetinaFactor();
        const int intFactor = cIntRetinaFactor();
        cSetRetina(true);
        cSetRetinaFactor(2.);
        cSetIntRetinaFactor(2);
        // The icons are made anew after the factor is set, now with twice the pixels for the same
        // logical size.
        setBubbleIcons(2);
        World world;
        Xmpp::Message *stored = world.message("f", world.single, true, "not sent");
        stored->setState(Xmpp::Message::Error);
        HistoryMessage *item = world.item(stored, world.single);
        const QPoint mark(placeBubble(item).left - 16 - st::msgPadding.left(),
                          (item->height() - 16) / 2);
        TextLinkPtr inside, beyond;
        // The offset 15 is the mark's last logical pixel, and 17 lies beyond it. If the hit area
        // were taken from the 32 device pixels of the icon, 17 would still be inside.
        stateAt(item, mark + QPoint(15, 15), nullptr, &inside);
        stateAt(item, mark + QPoint(17, 17), nullptr, &beyond);
        // Restored before the checks and not after them: a failing QVERIFY leaves the function at
        // once, and later tests would then run with the doubled factor.
        cSetRetina(retina);
        cSetRetinaFactor(factor);
        cSetIntRetinaFactor(intFactor);
        setBubbleIcons();
        QVERIFY(inside);
        QCOMPARE(inside, item->failedResendLink());
        QVERIFY(!beyond);
    }

    void justMediaHits() {
        World world;
        const QString card = QStringLiteral(R"({"name":"u8","nickname":"Bert","orvoid":"b8"})");
        HistoryMessage *item = world.item(
            world.message("c", world.single, false, card, Xmpp::Message::Card), world.single);
        HistoryMedia *media = item->getMedia();
        const int left = placeBubble(item).left;
        // Two points in the upper left part of the card and one near its lower right corner, where
        // a wrong offset is most likely to give different answers.
        for (const QPoint &at : {QPoint(left + 10, 20), QPoint(left + 60, 40),
                                 QPoint(left + media->W() - 5, item->height() - 10)}) {
            TextLinkPtr mine, its;
            HistoryCursorState myState = HistoryDefaultCursorState, itsState = myState;
            item->getState(mine, myState, at.x(), at.y());
            // The media counts from its own corner, so the bubble's left edge and the top margin
            // are taken off. For a left edge of 50 and a top margin of 10, the item's point (60,
            // 20) is the media's (10, 10).
            media->getState(its, itsState, at.x() - left, at.y() - st::msgMargin.top(), item);
            QCOMPARE(bool(mine), bool(its));
            QCOMPARE(myState, itsState);
            QCOMPARE(item->hasPoint(at.x(), at.y()),
                     media->hasPoint(at.x() - left, at.y() - st::msgMargin.top(), item));
        }
        // The starting values are the opposite of what is expected, so the call must really write
        // all three. Media alone has no symbols to select.
        uint16 symbol = 9;
        bool after = true, upon = true;
        item->getSymbol(symbol, after, upon, left + 10, 20);
        QCOMPARE(symbol, uint16(0));
        QVERIFY(!after);
        QVERIFY(!upon);
    }

    // No room for a bubble: only the sender's photo answers.
    void noRoom() {
        World world;
        HistoryMessage *item = world.item(
            world.message("n", world.group, false, QStringLiteral("https://example.org")),
            world.group, 600);
        // The item was laid out at 600 before; now the chat is just as wide as both side margins
        // together, which leaves zero pixels for a bubble. The item is not sized again, so the hit
        // tests must cope with the chat's new width themselves.
        world.group->setWidth(st::msgMargin.left() + st::msgMargin.right());
        const QString sender = Xmpp::peerData()->user("u7")->link()->text();
        QCOMPARE(stateAt(item, QPoint(st::msgMargin.left() + 2, st::msgMargin.bottom() + 2)),
                 sender);
        for (int x = 0; x < 86; x += 5) {
            QVERIFY(!item->hasPoint(x, 20));
            // Columns further left belong to the photo, which still gives the sender's link;
            // hasPoint is false there as well.
            if (x >= st::msgMargin.left() + st::msgPhotoSize) QCOMPARE(stateAt(item, {x, 20}), "");
        }
        uint16 symbol = 5;
        bool after = true, upon = true;
        item->getSymbol(symbol, after, upon, 20, 20);
        QCOMPARE(symbol, uint16(0));
        QVERIFY(!upon);
    }

    // The placeholder hides its text from clicks, selection and copying; the time answers.
    void burnHidesItsText() {
        World world;
        // The text is a link on purpose: if the hidden text could be reached anywhere, the scan
        // below would find a link.
        Xmpp::Message *stored =
            world.message("b", world.single, false, QStringLiteral("https://example.org/x"));
        stored->setBurnType(Xmpp::Message::BurnShould);
        HistoryMessage *item = world.item(stored, world.single);
        const QRect bubble = placeBubble(item).bubble(item->height());
        // Scans the bubble in steps of four pixels, from one pixel inside its edges, as text could
        // otherwise answer at some spot that a few chosen points would miss.
        for (int y = bubble.top() + 1; y < bubble.bottom(); y += 4) {
            for (int x = bubble.left() + 1; x < bubble.right(); x += 4) {
                HistoryCursorState state = HistoryDefaultCursorState;
                TextLinkPtr link;
                stateAt(item, {x, y}, &state, &link);
                QVERIFY(!link);
                // Just the text state is ruled out: points over the time may rightly give the date
                // state.
                QVERIFY(state != HistoryInTextCursorState);
                uint16 symbol = 0;
                bool after = false, upon = false;
                item->getSymbol(symbol, after, upon, x, y);
                QVERIFY(!upon);
            }
        }
        HistoryCursorState state = HistoryDefaultCursorState;
        stateAt(item, timePoint(item), &state);
        QCOMPARE(state, HistoryInDateCursorState);
        // Selecting the whole item must not bring the hidden text into a copy either.
        QVERIFY(!item->selectedText(FullItemSel).contains("example"));
    }

    // ---- the message item's simple answers ----

    void itemAnswers() {
        World world;
        // Its id is the name in the card's content further down, and that is how the card is found
        // to stand for a bot that is not public. It must be registered before the card is asked.
        Xmpp::Bot hidden(QStringLiteral("bot_private"));
        hidden.setAutoSave(false);
        hidden.setIsPublic(false);
        Xmpp::peerData()->addBot(&hidden, false);
        HistoryMessage *text =
            world.item(world.message("t", world.single, false, "plain"), world.single);
        QVERIFY(text->canForward());
        QVERIFY(text->canStoreToOrvo());
        QVERIFY(!text->animating());
        QCOMPARE(text->toHistoryMessage(), text);
        // The message is no forward, so the date and sender of the forwarded original fall back to
        // its own.
        QCOMPARE(text->dateForwarded(), text->date());
        QCOMPARE(text->fromForwarded(), text->from());
        Xmpp::Message *stored =
            world.message("c", world.single, false, R"({"name":"bot_private","nickname":"B"})",
                          Xmpp::Message::Card);
        HistoryMessage *card = world.item(stored, world.single);
        QVERIFY(card->getMedia());
        // The plain text above may be forwarded and stored; a card of a bot that is not public may
        // be neither. getMedia is checked first, so the refusal cannot come from a card that
        // failed to load.
        QVERIFY(!card->canForward());
        QVERIFY(!card->canStoreToOrvo());
        // A null medium removes the present one instead of being ignored.
        card->updateMedia(nullptr, false);
        QCOMPARE(card->getMedia(), nullptr);
    }

private:
    // Made in initTestCase and reset in cleanupTestCase by hand, because the media registries are
    // cleared after it is gone; leaving it to the destructor would turn that order round.
    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
};

QTEST_MAIN(HistoryBubbleDrawTest)

#include "tst_historybubbledraw.moc"
