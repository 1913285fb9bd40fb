// The channel-article cards: the article JSON read leniently and written byte for byte as
// Python writes it, titles and digests shortened to their lines, where the cards answer with
// which article, the cover-crop of their pictures, the translucent title band measured with
// ImageMagick, and the chat-list texts.

#include "HistoryWorld.h"
#include "MediaBench.h"

#include "app/MessageLinks.h"
#include "core/textcommands.h"
#include "history/ChannelArticle.h"
#include "history/HistoryArticles.h"
#include "history/HistoryTexts.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "support/ImageBytes.h"
#include "support/MagickPixel.h"
#include "support/PythonScript.h"
#include "support/RecordingPaintDevice.h"
#include "support/WidgetTestEnv.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/FakeCloudImageLoaders.h"
#include "support/fakes/FakeLinkTargets.h"
#include "support/fakes/FakePeerEnvironment.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace MediaBench;

namespace {

// Every text comes from the index, so a test can tell articles apart: index 2 gives "a2", "Title
// 2", "Digest 2" and "img2". An empty title argument selects the numbered one, so an article with
// an empty title cannot be made through this argument. "allow_forwarding" is left out on purpose
// of the tests that follow: an absent key reads as allowed.
QJsonObject articleObject(int index, const QString &title = QString()) {
    return QJsonObject{{"article_id", QStringLiteral("a%1").arg(index)},
                       {"channel_inner_id", "ch1"},
                       {"title", title.isEmpty() ? QStringLiteral("Title %1").arg(index) : title},
                       {"digest", QStringLiteral("Digest %1").arg(index)},
                       {"title_img_key", QStringLiteral("img%1").arg(index)},
                       {"update_time", 1700000000},
                       {"channel_name", "News"}};
}

QString content(const QJsonArray &array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The indices run from 0 to count - 1, so the article at position i of a card has the id "a"
// followed by i. A count of 0 gives an empty array.
QString articles(int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i) array.append(articleObject(i));
    return content(array);
}

// The baseline of each text the card paints, by text.
QMap<QString, QPointF> paintedBaselines(const Hosted &hosted) {
    RecordingPaintDevice device(QSize(800, 800));
    {
        // The inner block destroys the painter, which ends the painting before the recorded texts
        // are read.
        Painter p(&device);
        hosted.media()->draw(p, hosted.item.get(), false);
    }
    QMap<QString, QPointF> out;
    // A text painted twice keeps only its last position, so a caller should look up texts that
    // occur once on the card.
    for (const RecordedText &text : device.engine.texts) out.insert(text.text, text.position);
    return out;
}

// A null link gives an empty string, so a missing link shows up as a failed comparison and not as
// a crash.
QString linkType(const TextLinkPtr &link) { return link ? QString(link->type()) : QString(); }

// What the card answers at a point: the index of the article whose link it gives, -1 for none,
// -2 for a link that is not an article's.
int articleAt(const HistoryMedia *card, const QList<TextLinkPtr> &links, int x, int y,
              const HistoryItem *parent, HistoryCursorState *state = nullptr) {
    TextLinkPtr link;
    HistoryCursorState got = HistoryDefaultCursorState;
    card->getState(link, got, x, y, parent);
    if (state) *state = got;
    if (!link) return -1;
    // The search compares link pointers, so the card has to hand out the very objects that links()
    // lists. A new link to the same article would count as -2.
    const int index = links.indexOf(link);
    return index >= 0 ? index : -2;
}

} // namespace

// Each test builds a card from article JSON and checks what it reads, writes, answers at a point
// or paints. Most tests that need layout put the card into a Hosted item, paint it on a recording
// device and look through the recorded texts, fills and pixmaps. The widget environment and the
// fake picture loaders are shared by all tests. A test that counts picture requests installs
// loaders of its own for its scope, so that its count starts at zero.
class HistoryArticlesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _env = std::make_unique<TestSupport::WidgetTestEnv>();
        _useLoaders = std::make_unique<TestSupport::ScopedCloudImageLoaders>(&_loaders);
    }
    void cleanupTestCase() {
        // Teardown runs against the order of setup: the loader scope ends while the widget
        // environment still exists.
        _useLoaders.reset();
        _env.reset();
        clearAllImages();
    }
    // Qt Test runs this after each test function and each data row, so the user and group that
    // forwardedInGroup registers do not reach later tests.
    void cleanup() { Xmpp::peerData()->clear(); }

    // ---- Reading ----

    void reading_data() {
        // "count" is the number of articles read, and the other columns describe the first of
        // them. In rows with a count of 0 those columns are fillers, since the test returns before
        // it looks at them.
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("updateTime");
        QTest::addColumn<bool>("allow");
        QTest::newRow("not JSON") << "Title" << 0 << "" << qint64(0) << true;
        QTest::newRow("object at the top") << R"({"title":"T"})" << 0 << "" << qint64(0) << true;
        QTest::newRow("empty array") << "[]" << 0 << "" << qint64(0) << true;
        // An element that is not an object still takes its place: the number 5 becomes an article
        // with default fields, so two articles are read and the first has no title, although "T"
        // is in the second.
        QTest::newRow("element not an object")
            << R"([5,{"title":"T"}])" << 2 << "" << qint64(0) << true;
        // Values of another type are read as empty and are not converted, so the number 5 does not
        // become the title "5".
        QTest::newRow("strings of other types")
            << R"([{"title":5,"article_id":true,"digest":null,"channel_name":[]}])" << 1 << ""
            << qint64(0) << true;
        QTest::newRow("a title") << R"([{"title":"T"}])" << 1 << "T" << qint64(0) << true;
        QTest::newRow("time 5") << R"([{"update_time":5}])" << 1 << "" << qint64(5) << true;
        // A time with a fraction is refused as a whole: 1.5 gives 0, where a truncating read would
        // give 1.
        QTest::newRow("time 1.5") << R"([{"update_time":1.5}])" << 1 << "" << qint64(0) << true;
        // 2147483648 is one more than a signed 32-bit integer can hold, so this row fails if the
        // time is narrowed anywhere on its way.
        QTest::newRow("time 2^31")
            << R"([{"update_time":2147483648}])" << 1 << "" << qint64(2147483648LL) << true;
        QTest::newRow("time -2^31")
            << R"([{"update_time":-2147483648}])" << 1 << "" << qint64(-2147483648LL) << true;
        QTest::newRow("time in ms")
            << R"([{"update_time":1700000000000}])" << 1 << "" << qint64(1700000000000LL) << true;
        // 2^63 is one more than the largest qint64. The result has to be 0, neither the nearest
        // value that fits nor a wrapped one.
        QTest::newRow("time 2^63")
            << R"([{"update_time":9223372036854775808}])" << 1 << "" << qint64(0) << true;
        QTest::newRow("time 1e300") << R"([{"update_time":1e300}])" << 1 << "" << qint64(0) << true;
        QTest::newRow("time as a string")
            << R"([{"update_time":"5"}])" << 1 << "" << qint64(0) << true;
        QTest::newRow("time null") << R"([{"update_time":null}])" << 1 << "" << qint64(0) << true;
        // The rows without this key show that its absence allows forwarding. Once the key is
        // there, only the JSON value true allows it: the string "true", the number 1 and null all
        // forbid it.
        QTest::newRow("forwarding true")
            << R"([{"allow_forwarding":true}])" << 1 << "" << qint64(0) << true;
        QTest::newRow("forwarding false")
            << R"([{"allow_forwarding":false}])" << 1 << "" << qint64(0) << false;
        QTest::newRow("forwarding \"true\"")
            << R"([{"allow_forwarding":"true"}])" << 1 << "" << qint64(0) << false;
        QTest::newRow("forwarding 1")
            << R"([{"allow_forwarding":1}])" << 1 << "" << qint64(0) << false;
        QTest::newRow("forwarding null")
            << R"([{"allow_forwarding":null}])" << 1 << "" << qint64(0) << false;
    }
    void reading() {
        QFETCH(QString, json);
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(qint64, updateTime);
        QFETCH(bool, allow);
        const QVector<ChannelArticleFields> read = readChannelArticles(json);
        QCOMPARE(read.size(), count);
        // The list is empty here, and first() needs at least one element.
        if (!count) return;
        const ChannelArticleFields &first = read.first();
        QCOMPARE(first.title, title);
        // No row gives a valid string for the article id, digest or channel name, so these three
        // have to be empty for each row, including the one that fills them with other types.
        QCOMPARE(first.articleId, QString());
        QCOMPARE(first.digest, QString());
        QCOMPARE(first.channelName, QString());
        QCOMPARE(first.updateTime, updateTime);
        QCOMPARE(first.allowForwarding, allow);
        // Both cards carry the same answer into forwarding and storing.
        HistoryArticle card(QStringLiteral("u5"), json);
        QCOMPARE(card.canForward(), allow);
        QCOMPARE(card.canStoreToOrvo(), allow);
    }

    // One disallowed article of several keeps the whole message from being forwarded or
    // stored in the channel's chat; the bubble elsewhere keeps the first article only.
    void forwarding() {
        QJsonArray array{articleObject(0), articleObject(1), articleObject(2)};
        // A QJsonObject is a value, so the locked article is a changed copy that has to be put
        // back into the array. It is the last of the three, which makes the card look past its
        // first article.
        QJsonObject locked = articleObject(2);
        locked.insert("allow_forwarding", false);
        array[2] = locked;
        HistoryArticles all(QStringLiteral("news"), content(array));
        QCOMPARE(all.articles().size(), 3);
        QVERIFY(!all.canForward());
        QVERIFY(!all.canStoreToOrvo());
        HistoryArticle first(QStringLiteral("u5"), content(array));
        // This card keeps only article 0, so the lock on article 2 has no say in its answers.
        QCOMPARE(first.articles().size(), 1);
        QVERIFY(first.canForward());
        QVERIFY(first.canStoreToOrvo());
    }

    // ---- Writing ----

    // The bytes are Python's json.dumps of the same article with sorted keys, compact
    // separators and non-ASCII text as it stands.
    void writing_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "Hello";
        // The backslash at the end matters most: left single, it would escape whatever character
        // is written after it, which for the title is the closing quote.
        QTest::newRow("quotes and backslashes") << R"(say "hi" \ C:\path\)";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße, 你好, Ωmega");
        QTest::newRow("emoji") << QString::fromUtf8("launch \xF0\x9F\x9A\x80 day");
        QTest::newRow("control characters")
            << QString::fromUtf8("a\nb\tc\rd\be\ff") + QChar(0x01) + QChar(0x1f) + QChar(0x7f);
        // JSON permits an escaped slash but does not need it, and Python leaves slashes, angle
        // brackets and ampersands as they are. A writer that escapes for HTML would fail here.
        QTest::newRow("slash and markup") << "</script><b>&amp;";
        QTest::newRow("empty") << "";
    }
    void writing() {
        QFETCH(QString, title);
        ChannelArticleFields fields;
        // The quote in the id checks that escaping covers the other string fields and not just the
        // title and digest.
        fields.articleId = QStringLiteral("a\"1");
        fields.channelId = QStringLiteral("ch1");
        fields.title = title;
        fields.digest = title + QStringLiteral(" digest");
        fields.imgKey = QStringLiteral("k/1");
        fields.channelName = QString::fromUtf8("Nachrichten ü");
        fields.updateTime = 1700000000;
        fields.allowForwarding = false;
        const QString written = writeChannelArticle(fields);

        // The reference reads the values from an encoding of our toolkit's own.
        const QJsonObject object{
            {"article_id", fields.articleId}, {"channel_inner_id", fields.channelId},
            {"title", fields.title},          {"digest", fields.digest},
            {"title_img_key", fields.imgKey}, {"channel_name", fields.channelName},
            {"update_time", 1700000000},      {"allow_forwarding", false}};
        // Python parses the object from standard input, wraps it in a list and dumps it, so the
        // expected text is an array of one article with its keys in alphabetical order, from
        // "allow_forwarding" to "update_time". Both ends use the byte streams, which keeps the
        // locale's encoding and newline translation out of the comparison.
        const TestSupport::PythonResult python = TestSupport::runPython(
            QStringLiteral("import json,sys\n"
                           "o=json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                           "sys.stdout.buffer.write(json.dumps([o],separators=(',',':'),"
                           "sort_keys=True,ensure_ascii=False).encode('utf-8'))\n"),
            {}, QJsonDocument(object).toJson(QJsonDocument::Compact));
        // A Python that is missing or fails makes the test fail with its error text; the row is
        // not skipped.
        QVERIFY2(python.ok, qPrintable(python.error));
        QCOMPARE(written.toUtf8(), python.output);
        // And it reads back to the same article.
        const QVector<ChannelArticleFields> back = readChannelArticles(written);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().title, title);
        QVERIFY(back.first().hasAllowForwarding);
        QVERIFY(!back.first().allowForwarding);
    }

    // A title may carry a lone surrogate (escaped in the JSON it came in): it is written
    // escaped, since as UTF-8 it would read back as another character.
    void loneSurrogates_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("escaped");
        // 0xd83d is the first half of a surrogate pair. The "L" after it is no second half, so it
        // stays alone and has to be escaped, while the letters around it are written as they are.
        QTest::newRow("high alone") << "a" + QString(QChar(0xd83d)) + "L"
                                    << R"(a\ud83dL)";
        QTest::newRow("low alone") << QString(QChar(0xde00)) << R"(\ude00)";
        // Both halves are here but in the wrong order, so they form no pair and each gets an
        // escape of its own.
        QTest::newRow("pair reversed")
            << QString(QChar(0xde00)) + QChar(0xd83d) << R"(\ude00\ud83d)";
    }
    void loneSurrogates() {
        QFETCH(QString, title);
        QFETCH(QString, escaped);
        ChannelArticleFields fields;
        fields.title = title;
        const QString written = writeChannelArticle(fields);
        // The search text includes both quotes around the value, so nothing may come before or
        // after the expected escapes. It also fixes the hexadecimal digits as lower case.
        QVERIFY2(written.contains("\"title\":\"" + escaped + "\""), qPrintable(written));
        const QVector<ChannelArticleFields> back = readChannelArticles(written);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().title, title);
    }

    // The link carries one article, its title as shortened ("..." included), "update_time"
    // in milliseconds as it came and "allow_forwarding" always: never the message's content.
    void linkContent() {
        TestSupport::CallLog log;
        // The fake targets write each call into the log in place of opening anything, which is how
        // the test sees what a click passes on.
        TestSupport::FakeMainContentTargets targets(&log);
        TestSupport::ScopedMainContentTargets useTargets(&targets);
        // Thirty times "word " makes 150 characters, more than the 100 a title may keep, so the
        // title in the link is sure to be shortened.
        QJsonObject first = articleObject(0, QString("word ").repeated(30));
        // The decimal point makes this a double; the number does not fit a 32-bit int.
        first.insert("update_time", 1700000000000.);
        const QString message = content({first, articleObject(1)});
        HistoryArticles card(QStringLiteral("news"), message);
        QCOMPARE(card.links().size(), 2);
        card.links().first()->onClick(Qt::LeftButton);
        // The right button must open nothing: after both clicks the log still holds one call.
        card.links().first()->onClick(Qt::RightButton);
        QCOMPARE(log.calls().size(), 1);
        const QString call = log.calls().first();
        // A logged call consists of its name, the channel id, the article id and then the JSON,
        // parted by spaces. The JSON may hold spaces itself, so it is taken as all that follows
        // this prefix and not by splitting.
        const QString prefix = QStringLiteral("content.openChannelArticelUrl ch1 a0 ");
        QVERIFY2(call.startsWith(prefix), qPrintable(call));
        const QString json = call.mid(prefix.size());
        QCOMPARE(json, card.articles().first()->toContent());
        const QJsonArray carried = QJsonDocument::fromJson(json.toUtf8()).array();
        QCOMPARE(carried.size(), 1);
        const QJsonObject object = carried.first().toObject();
        // The article came with seven keys, and the eighth is "allow_forwarding", which the writer
        // adds although the message did not have it.
        QCOMPARE(object.keys().size(), 8);
        QVERIFY(object.value("title").toString().endsWith("..."));
        QCOMPARE(object.value("title").toString(), card.articles().first()->title());
        QCOMPARE(object.value("update_time").toDouble(), 1700000000000.);
        QCOMPARE(object.value("allow_forwarding").toBool(), true);
        // The list shows the title as it came.
        QCOMPARE(card.dialogText(), QString("word ").repeated(30));
    }

    // ---- Shortening ----

    // At most N characters, then cut K at a time until it fits L lines; a text that fits is
    // only cut to N; fewer than three characters are never cut.
    void shortening_data() {
        // "chars" is the character limit, "step" the number of characters dropped at a time and
        // "width" the line width in pixels. "cut" tells whether the text is still too high after
        // the character limit, and so has to end in "...".
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("title of 150")
            << QString("MWMW ").repeated(30) << 100 << 2 << 1 << 200 << true;
        // Without a space there is no word boundary to wrap at, so the line count depends on
        // breaking inside the word.
        QTest::newRow("title of one long word")
            << QString(150, 'W') << 100 << 2 << 1 << 200 << true;
        QTest::newRow("digest of 200")
            << QString("XYZ ").repeated(50) << 120 << 3 << 2 << 150 << true;
        // At a width of one pixel this text could never fit, so the row shows that the length of
        // two alone keeps it whole.
        QTest::newRow("two characters") << "WW" << 100 << 2 << 1 << 1 << false;
        QTest::newRow("fits") << "Short title" << 100 << 2 << 1 << 300 << false;
        // The 150 characters are cut to 100 and then fit the very wide line. This is the case
        // where text is lost with no "..." to show it, which is why "cut" is false.
        QTest::newRow("fits once cut to 100")
            << QString("ab ").repeated(50) << 100 << 2 << 1 << 100000 << false;
    }
    void shortening() {
        QFETCH(QString, text);
        QFETCH(int, chars);
        QFETCH(int, lines);
        QFETCH(int, step);
        QFETCH(int, width);
        QFETCH(bool, cut);
        const style::Font &font = st::articleChatMsgTitleFont;
        const QString shown = shortenArticleText(text, font, width, chars, lines, step);
        const auto height = [&](const QString &t) {
            // The height is measured here with the same font and width that the function was
            // given, so its result is checked against a layout of the test's own.
            return Text(font, t, _textNameOptions, 1).countHeight(width);
        };
        if (text.size() < 3) {
            QCOMPARE(shown, text);
            return;
        }
        const QString first = text.left(chars);
        // Line heights depend on the font in use, so this first confirms that the row really is
        // the case it claims to be. Without it a row could pass while testing the wrong branch.
        QCOMPARE(height(first) > lines * font->height, cut);
        if (!cut) {
            QCOMPARE(shown, first);
            return;
        }
        QVERIFY2(shown.endsWith("..."), qPrintable(shown));
        const QString kept = shown.chopped(3);
        QVERIFY(first.startsWith(kept));
        // Characters go in whole steps counted from the character limit. With a limit of 120 and a
        // step of 2, the text may keep 118 or 116 characters but not 117.
        QCOMPARE((first.size() - kept.size()) % step, 0);
        QVERIFY(height(shown) <= lines * font->height);
        // One step less would not have fitted.
        const QString longer = first.left(kept.size() + step);
        // When only one step was dropped, the longer text is the one at the character limit, which
        // the check above has already found too high without dots.
        if (longer != first) QVERIFY(height(longer + "...") > lines * font->height);
    }

    // The bubble's stored title and digest are the shortened ones and its link carries both.
    void bubbleShortening() {
        const QString title = QString("MWMW ").repeated(30);
        QJsonObject object = articleObject(0, title);
        object.insert("digest", QString("DIGEST ").repeated(30));
        HistoryArticle card(QStringLiteral("u5"), content({object}));
        const ChannelArticle *article = card.articles().first();
        QVERIFY(article->title().endsWith("..."));
        // The limit counts the kept characters and not the dots: 100 + 3 for the title, and 120 +
        // 3 for the digest below.
        QVERIFY(article->title().size() <= 103);
        QVERIFY(article->digest().endsWith("..."));
        QVERIFY(article->digest().size() <= 123);
        const QJsonObject carried =
            QJsonDocument::fromJson(article->toContent().toUtf8()).array().first().toObject();
        QCOMPARE(carried.value("digest").toString(), article->digest());
        QCOMPARE(carried.value("title").toString(), article->title());
        // The list text is built from the title as it came, all 150 characters, behind the
        // "[Channel]" mark.
        QCOMPARE(card.dialogText(), "[Channel]" + title);
    }

    // ---- Geometry ----

    // Three articles: 15 + 175 + 2 x 70; the first article above the rows, each row only in
    // its thumbnail's band, nothing outside the inner margins; hits are over the time.
    void severalArticles() {
        Hosted hosted(QStringLiteral("m1"), false,
                      std::make_unique<HistoryArticles>(QStringLiteral("news"), articles(3)));
        auto *card = static_cast<HistoryArticles *>(hosted.media());
        // 15 for the top margin, 175 for the first picture and 70 for each of the two further rows
        // make 330.
        QCOMPARE(card->minHeight(), 330);
        QCOMPARE(card->height(), 330);
        QCOMPARE(card->W(), 400);
        const HistoryItem *item = hosted.item.get();
        HistoryCursorState state = HistoryDefaultCursorState;
        QCOMPARE(articleAt(card, card->links(), 100, 20, item, &state), 0);
        QCOMPARE(state, HistoryInDateCursorState);
        // The first picture covers rows 15 to 189, since 15 + 175 = 190 is the first row below it.
        QCOMPARE(articleAt(card, card->links(), 100, 189, item), 0);
        QCOMPARE(articleAt(card, card->links(), 100, 195, item), -1);
        // The second article's row starts at 190 but its thumbnail only at 200. It answers from
        // 200 to 249 and not at 250, so the space between thumbnails gives no link.
        QCOMPARE(articleAt(card, card->links(), 100, 200, item), 1);
        QCOMPARE(articleAt(card, card->links(), 100, 249, item), 1);
        QCOMPARE(articleAt(card, card->links(), 100, 250, item), -1);
        // The next row starts 70 further down, so its thumbnail begins at 270. At x = 380 the
        // point is still inside the right margin, which begins before 390.
        QCOMPARE(articleAt(card, card->links(), 380, 270, item), 2);
        QCOMPARE(articleAt(card, card->links(), 100, 314, item), 2);
        QCOMPARE(articleAt(card, card->links(), 100, 316, item), -1); // bottom margin
        QCOMPARE(articleAt(card, card->links(), 10, 100, item), -1);  // left margin
        QCOMPARE(articleAt(card, card->links(), 100, 10, item), -1);  // top margin
        QCOMPARE(articleAt(card, card->links(), 390, 100, item), -1); // right margin
    }

    // One article: the "Read All" line answers wherever its text is painted, from the top of
    // its line to its bottom; title, picture, digest and the margins do not.
    void oneArticle_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("article");
        // One card is laid out and painted here first, so that the points below are taken from
        // where the texts really appear and follow the fonts of the machine.
        Hosted hosted(QStringLiteral("m2"), false,
                      std::make_unique<HistoryArticles>(QStringLiteral("news"), articles(1)));
        const QMap<QString, QPointF> baselines = paintedBaselines(hosted);
        QVERIFY(baselines.contains("Read All") && baselines.contains("Title 0") &&
                baselines.contains("Digest 0"));
        // The y value is the baseline, not the top of the line: the text reaches up by the font's
        // ascent and down by its descent, and the rows below count from there.
        const QPoint readAll = baselines.value("Read All").toPoint();
        const int ascent = st::msgDateFont->ascent, descent = st::msgDateFont->descent;
        const int readAllWidth = st::msgDateFont->width(QStringLiteral("Read All"));
        const int title = qRound(baselines.value("Title 0").y());
        const int digest = qRound(baselines.value("Digest 0").y());
        const int cardBottom = hosted.media()->height();
        QTest::newRow("Read All, top of its line")
            << QPoint(readAll.x() + 5, readAll.y() - ascent) << 0;
        QTest::newRow("Read All, centre")
            << QPoint(readAll.x() + readAllWidth / 2, readAll.y() - ascent / 2) << 0;
        QTest::newRow("Read All, first column") << QPoint(readAll.x(), readAll.y() - 3) << 0;
        // The last column that belongs to the text is x + width - 1. The row "right of Read All"
        // uses x + width + 1, which has to miss.
        QTest::newRow("Read All, last column")
            << QPoint(readAll.x() + readAllWidth - 1, readAll.y() - 3) << 0;
        QTest::newRow("Read All, under its baseline")
            << QPoint(readAll.x() + 5, readAll.y() + descent - 1) << 0;
        QTest::newRow("right of Read All")
            << QPoint(readAll.x() + readAllWidth + 1, readAll.y() - 3) << -1;
        QTest::newRow("above the Read All line")
            << QPoint(readAll.x() + 5, readAll.y() - ascent - 1) << -1;
        QTest::newRow("bottom margin") << QPoint(readAll.x() + 5, cardBottom - 5) << -1;
        QTest::newRow("title") << QPoint(20, title - 4) << -1;
        // The picture lies between title and digest, so the middle of their two baselines falls on
        // it.
        QTest::newRow("picture") << QPoint(200, (title + digest) / 2) << -1;
        QTest::newRow("digest") << QPoint(30, digest - 4) << -1;
        QTest::newRow("left margin") << QPoint(10, readAll.y() - 3) << -1;
    }
    void oneArticle() {
        QFETCH(QPoint, point);
        QFETCH(int, article);
        // The points were measured on another card, so this one needs the same id and article to
        // get the same layout.
        Hosted hosted(QStringLiteral("m2"), false,
                      std::make_unique<HistoryArticles>(QStringLiteral("news"), articles(1)));
        auto *card = static_cast<HistoryArticles *>(hosted.media());
        HistoryCursorState state = HistoryDefaultCursorState;
        QCOMPARE(articleAt(card, card->links(), point.x(), point.y(), hosted.item.get(), &state),
                 article);
        // The cursor state goes with the link: a point that gives an article also reports the date
        // state, and a point that gives none leaves the default.
        QCOMPARE(state, article < 0 ? HistoryDefaultCursorState : HistoryInDateCursorState);
    }

    // "Read All" is underlined only while its link is hovered.
    void readAllUnderline() {
        Hosted hosted(QStringLiteral("m2"), false,
                      std::make_unique<HistoryArticles>(QStringLiteral("news"), articles(1)));
        auto *card = static_cast<HistoryArticles *>(hosted.media());
        const HistoryItem *item = hosted.item.get();
        // Gives 1 when the text is underlined, 0 when it is not and -1 when it was not painted at
        // all, so a missing "Read All" cannot pass for one without underline.
        const auto underlined = [&] {
            RecordingPaintDevice device(QSize(800, 600));
            {
                Painter p(&device);
                card->draw(p, item, false);
            }
            for (const RecordedText &text : device.engine.texts) {
                if (text.text == "Read All") return text.font.underline() ? 1 : 0;
            }
            return -1;
        };
        QCOMPARE(underlined(), 0);
        setTextlnkOver(card->links().first());
        QCOMPARE(underlined(), 1);
        // The hovered link is kept outside the card, so it is cleared here; otherwise it would
        // outlast this card and still be set in later tests.
        setTextlnkOver(TextLinkPtr());
    }

    // An article without a cover: the card leaves the cover's place out, draws no picture
    // and asks the store for nothing (an empty key is no object); the chat card's digest
    // takes the picture's column.
    void withoutCover() {
        // These loaders replace the shared ones for this test, so the list holds only the requests
        // made by the cards below.
        TestSupport::FakeCloudImageLoaders loaders;
        TestSupport::ScopedCloudImageLoaders useLoaders(&loaders);
        QJsonObject bare = articleObject(7);
        bare.insert("title_img_key", QString());
        Hosted covered(QStringLiteral("c1"), false,
                       std::make_unique<HistoryArticles>(QStringLiteral("news"), articles(1)));
        const size_t asked = loaders.loaders.size();
        QCOMPARE(asked, size_t(1));
        Hosted plain(
            QStringLiteral("c2"), false,
            std::make_unique<HistoryArticles>(QStringLiteral("news"), content(QJsonArray{bare})));
        Hosted chat(
            QStringLiteral("c3"), false,
            std::make_unique<HistoryArticle>(QStringLiteral("news"), content(QJsonArray{bare})));
        // The covered card asked for one picture, and the two cards without a cover must leave
        // that number unchanged.
        QCOMPARE(loaders.loaders.size(), asked);
        // Both cards differ only in the cover, so the difference in height is the picture plus the
        // gap that belongs to it.
        QCOMPARE(covered.media()->minHeight() - plain.media()->minHeight(),
                 st::articleMsgMainImgHeigt + st::articleMsgMainMarginSkip);
        // Painting is checked as well, because a request could also be made late, when the card is
        // first drawn.
        for (const Hosted *card : {&plain, &chat}) {
            RecordingPaintDevice device(QSize(800, 600));
            {
                Painter p(&device);
                card->media()->draw(p, card->item.get(), false);
            }
            QVERIFY(device.engine.pixmaps.isEmpty());
            QCOMPARE(loaders.loaders.size(), asked);
        }
    }

    // A forwarded article in a group: one name line taller, the name gives the sender, the
    // rest down to the picture's bottom the article, the time strip nothing.
    void forwardedInGroup() {
        LinkEnvironment environment;
        TestSupport::ScopedPeerEnvironment useEnvironment(&environment);
        HistoryWorld::World world;
        Xmpp::User sender(QStringLiteral("u7"));
        // Autosave is switched off before the nickname is set, so that this change is made with it
        // off already.
        sender.setAutoSave(false);
        sender.setNickname(QStringLiteral("Annie"));
        Xmpp::peerData()->addUser(&sender, false);
        Xmpp::Group group(QStringLiteral("u1_9"));
        group.setAutoSave(false);
        Xmpp::peerData()->addGroup(&group, false);
        History *history = world.histories->findOrInsert(QStringLiteral("u1_9"), 0);
        Xmpp::Message *message = world.message(QStringLiteral("f1"), "u1_9", 1000);
        // The message belongs to the group "u1_9" but comes from "u7", the user registered above,
        // whose nickname the card has to paint.
        message->setSrc(QStringLiteral("u7"));
        MediaItem item(message, history);
        // The rest of the test depends on this: without a name line the card would have the same
        // height as the one outside a group.
        QVERIFY(item.displayFromName());
        item.media = std::make_unique<HistoryArticle>(QStringLiteral("u1_9"), articles(1));
        // The dimensions are computed after the card is attached, since they depend on it, and the
        // item is then laid out at a width of 600.
        item.initDimensions();
        item.resize(600);
        auto *card = static_cast<HistoryArticle *>(item.media.get());

        Hosted alone(QStringLiteral("f2"), false,
                     std::make_unique<HistoryArticle>(QStringLiteral("u5"), articles(1)));
        QCOMPARE(card->height(), alone.media()->height() + st::msgNameFont->height);
        // The minimum height leaves the name line out, so in the group it is still the full height
        // of the card shown alone.
        QCOMPARE(alone.media()->height(), card->minHeight());

        TextLinkPtr link;
        HistoryCursorState state = HistoryDefaultCursorState;
        // Two pixels inside the padding falls on the sender's name, which gives the link from the
        // fake environment and not an article's.
        card->getState(link, state, st::mediaPadding.left() + 2, st::msgPadding.top() + 2, &item);
        QCOMPARE(linkType(link), QStringLiteral("SenderLink"));
        QCOMPARE(state, HistoryDefaultCursorState);

        const int top = st::articleChatMsgTop + st::msgNameFont->height;
        // The picture's bottom is counted upwards from the card's bottom, so it does not depend on
        // the height of the title or of the picture. It is the first row that no longer answers,
        // hence the checks at pictureBottom - 1 and at pictureBottom.
        const int pictureBottom = card->height() - st::articleChatMsgSkip -
                                  st::articleChatMsgBottomInfo - st::mediaPadding.bottom();
        QCOMPARE(articleAt(card, card->links(), 100, top, &item, &state), 0);
        QCOMPARE(state, HistoryInDateCursorState);
        QCOMPARE(articleAt(card, card->links(), 290, pictureBottom - 1, &item), 0);
        QCOMPARE(articleAt(card, card->links(), 100, pictureBottom, &item), -1);
        QCOMPARE(articleAt(card, card->links(), 280, card->height() - 5, &item), -1);

        // The name is painted, and the time line at the card's bottom right.
        RecordingPaintDevice device(QSize(800, 600));
        {
            Painter p(&device);
            card->draw(p, &item, false);
        }
        bool named = false;
        for (const RecordedText &text : device.engine.texts) named = named || text.text == "Annie";
        QVERIFY(named);
        bool info = false;
        for (const RecordedFill &fill : device.engine.fills) {
            // The time's background is told from other fills by its colour together with its right
            // edge, which has to lie on the card's right side.
            info = info || (fill.color == infoColor() &&
                            qRound(fill.rect.x() + fill.rect.width()) == st::articleChatMsgWidth);
        }
        QVERIFY(info);

        // The chat list: sender, ":" and the text in a group; the text alone when outgoing.
        QCOMPARE(card->inDialogsText("Annie", false, true),
                 QStringLiteral("Annie: [Channel]Title 0"));
        // The first flag marks an outgoing message and the second a group chat. The name is put in
        // front only when the message is incoming and the chat is a group.
        QCOMPARE(card->inDialogsText("Annie", true, true), QStringLiteral("[Channel]Title 0"));
        QCOMPARE(card->inDialogsText("Annie", false, false), QStringLiteral("[Channel]Title 0"));
    }

    // The channel's own card names the sender and a colon before the title; an empty array has no
    // list text (the item shows its own), no links and no height.
    void listTexts() {
        HistoryArticles several(QStringLiteral("news"), articles(2));
        QCOMPARE(several.inDialogsText("News", false, true), QStringLiteral("News: Title 0"));
        QCOMPARE(several.inDialogsText("News", true, true), QStringLiteral("Title 0"));
        QCOMPARE(several.inHistoryText(), QString());
        // Text that cannot be parsed has to behave just like an empty array: the card has no
        // articles and raises no error.
        for (const QString &json : {QStringLiteral("[]"), QStringLiteral("not json")}) {
            HistoryArticles none(QStringLiteral("news"), json);
            HistoryArticle bubble(QStringLiteral("u5"), json);
            QCOMPARE(none.inDialogsText("News", false, true), QString());
            QCOMPARE(bubble.inDialogsText("Ann", false, true), QString());
            QVERIFY(none.links().isEmpty() && bubble.links().isEmpty());
            QCOMPARE(none.minHeight(), 0);
            QCOMPARE(bubble.minHeight(), 0);
            RecordingPaintDevice device(QSize(400, 400));
            {
                Painter p(&device);
                // No item is passed, so a card without articles has to return before it needs one.
                bubble.draw(p, nullptr, false, 300);
            }
            QVERIFY(device.engine.texts.isEmpty() && device.engine.fills.isEmpty());
        }
    }

    // A publisher's title is plain text: a command in it colours nothing and an address in it
    // is no link of its own; all of it is painted in the title's colour.
    void plainTitles() {
        // The title mixes a colour command with a web address, so one text covers both ways in
        // which it could be taken for more than plain text.
        const QString title = QStringLiteral("Pay ") + textcmdStartColor(255, 0, 0) +
                              QStringLiteral("now") + textcmdStopColor() +
                              QStringLiteral(" at https://evil.example/pay today");
        for (const bool bubble : {false, true}) {
            std::unique_ptr<HistoryMedia> media;
            if (bubble) {
                media = std::make_unique<HistoryArticle>(QStringLiteral("u5"),
                                                         content({articleObject(0, title)}));
            } else {
                media = std::make_unique<HistoryArticles>(QStringLiteral("news"),
                                                          content({articleObject(0, title)}));
            }
            Hosted hosted(QStringLiteral("p1"), false, std::move(media));
            RecordingPaintDevice device(QSize(800, 600));
            {
                Painter p(&device);
                hosted.media()->draw(p, hosted.item.get(), false);
            }
            QString painted;
            for (const RecordedText &text : device.engine.texts) {
                // The title may be painted in several pieces because of line breaks, so each piece
                // with one of these words is checked. Other texts on the card have colours of
                // their own and are left out.
                if (text.text.contains("Pay") || text.text.contains("evil") ||
                    text.text.contains("now")) {
                    // Were the command obeyed, the word "now" would be red; were the address made
                    // a link, it could show in its own colour or with an underline.
                    QCOMPARE(text.pen.color(), QColor(Qt::black));
                    QVERIFY(!text.font.underline());
                    painted += text.text;
                }
            }
            // The joined pieces must contain the address, so the test cannot pass because the loop
            // found nothing to check.
            QVERIFY2(painted.contains("evil.example"), qPrintable(painted));
        }
    }

    // ---- Pictures ----

    void crop_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("scaled");
        // "scaled" is the picture's size once it covers the whole box, and "source" the part of
        // that scaled picture which is shown.
        QTest::addColumn<QRect>("source");
        // The middle shows: what overflows is cut off equally on both sides.
        QTest::newRow("three times as wide")
            << QSize(150, 50) << QSize(50, 50) << QSize(150, 50) << QRect(50, 0, 50, 50);
        QTest::newRow("exact fit")
            << QSize(370, 175) << QSize(370, 175) << QSize(370, 175) << QRect(0, 0, 370, 175);
        // The larger of the two scale factors counts: 50/100 for the width against 50/400 for the
        // height. At one half the picture is 50 x 200, and the 150 rows too many lose 75 at the
        // top.
        QTest::newRow("tall") << QSize(100, 400) << QSize(50, 50) << QSize(50, 200)
                              << QRect(0, 75, 50, 50);
        // A small picture is enlarged. The height needs 17.5 and the width only 9.25, so it
        // becomes 700 x 175, and half of the 330 surplus columns gives x = 165.
        QTest::newRow("small and wide")
            << QSize(40, 10) << QSize(370, 175) << QSize(700, 175) << QRect(165, 0, 370, 175);
        // An extreme shape has to keep exact numbers: 50 times larger is 50000 x 50, and (50000 -
        // 50) / 2 = 24975.
        QTest::newRow("one row high")
            << QSize(1000, 1) << QSize(50, 50) << QSize(50000, 50) << QRect(24975, 0, 50, 50);
        // Scaled from its own sides, not from a rounded height: no stretching.
        QTest::newRow("six times as wide")
            << QSize(300, 50) << QSize(50, 50) << QSize(300, 50) << QRect(125, 0, 50, 50);
        // An odd overflow leaves its odd pixel on the far side.
        QTest::newRow("one pixel over")
            << QSize(51, 50) << QSize(50, 50) << QSize(51, 50) << QRect(0, 0, 50, 50);
        // A side of zero has no scale factor, so the crop has to be empty. The default QSize is
        // invalid, and that is how the row says so.
        QTest::newRow("no width") << QSize(0, 50) << QSize(50, 50) << QSize() << QRect();
        QTest::newRow("no height") << QSize(50, 0) << QSize(50, 50) << QSize() << QRect();
    }
    void crop() {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, scaled);
        QFETCH(QRect, source);
        const ChannelArticleCrop crop = channelArticleCrop(picture, box);
        QCOMPARE(crop.isEmpty(), !scaled.isValid());
        if (crop.isEmpty()) return;
        QCOMPARE(crop.scaled, scaled);
        QCOMPARE(crop.source, source);
    }

    // The pictures are asked for at construction under (article id, picture key); the title
    // band over the first picture is black at half opacity (ImageMagick reads half the
    // picture's value there) and the picture shows unchanged above it.
    void titleBand() {
        if (!TestSupport::haveMagick()) QSKIP("ImageMagick's convert is not installed");
        TestSupport::FakeCloudImageLoaders loaders;
        TestSupport::ScopedCloudImageLoaders useLoaders(&loaders);
        Hosted hosted(QStringLiteral("m3"), false,
                      std::make_unique<HistoryArticles>(QStringLiteral("news"), articles(3)));
        QCOMPARE(loaders.loaders.size(), size_t(3));
        // Requests are made in the order of the articles, so the first loader belongs to the large
        // picture.
        QCOMPARE(loaders.loaders[0]->first, QStringLiteral("a0"));
        QCOMPARE(loaders.loaders[0]->second, QStringLiteral("img0"));
        // Before the pictures arrive their boxes stay empty.
        {
            RecordingPaintDevice device(QSize(800, 600));
            {
                Painter p(&device);
                hosted.media()->draw(p, hosted.item.get(), false);
            }
            QVERIFY(device.engine.pixmaps.isEmpty());
        }
        // This is twice the 370 x 175 box in both directions, so nothing is cropped from the large
        // picture. One flat colour keeps the pixel values free of any effect from scaling.
        QImage picture(740, 350, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 60));
        // Each loader gets encoded PNG bytes, so the card goes through decoding as it would with a
        // real download.
        for (const auto &load : loaders.loaders)
            load->finish(TestSupport::encodedImage(picture, "PNG"));

        QImage shot(400, 330, QImage::Format_RGB32);
        // A new QImage has undefined contents, so it is filled before the card is painted over it.
        shot.fill(Qt::white);
        {
            Painter p(&shot);
            hosted.media()->draw(p, hosted.item.get(), false);
        }
        QTemporaryDir dir;
        const QString file = dir.filePath("band.png");
        QVERIFY(shot.save(file));
        // Left of the title text inside the band, and above the band.
        const auto band = TestSupport::magickPixel(file, 17, 190 - 3);
        const auto above = TestSupport::magickPixel(file, 100, 60);
        QVERIFY(band && above);
        QCOMPARE(*above, QColor(200, 120, 60));
        // Black at half opacity halves each channel: 200, 120 and 60 become 100, 60 and 30. One
        // step of difference is allowed for rounding.
        QVERIFY2(qAbs(band->red() - 100) <= 1 && qAbs(band->green() - 60) <= 1 &&
                     qAbs(band->blue() - 30) <= 1,
                 qPrintable(band->name()));
    }

private:
    // The type name alone tells this link from an article's, so a click does nothing.
    class SenderLink : public ITextLink {
    public:
        void onClick(Qt::MouseButton) const override {}
        const QLatin1String &type() const override {
            // type() returns a reference, so the name has to be static to outlive the call.
            static const QLatin1String name("SenderLink");
            return name;
        }
    };
    class LinkEnvironment : public TestSupport::FakePeerEnvironment {
    public:
        // Any peer id gets a new link, so a test can check the type of the link but not which peer
        // it was asked for.
        TextLinkPtr peerLink(const QString &) override { return TextLinkPtr(new SenderLink()); }
    };

    std::unique_ptr<TestSupport::WidgetTestEnv> _env;
    // Pictures are asked for at construction: nothing leaves the process.
    TestSupport::FakeCloudImageLoaders _loaders;
    // Declared after the loaders it refers to, so that it would also be destroyed before them.
    std::unique_ptr<TestSupport::ScopedCloudImageLoaders> _useLoaders;
};

// The include below brings in the generated meta-object code, which has to be compiled with this
// source because the Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(HistoryArticlesTest)

#include "tst_historyarticles.moc"
