// The words around the cursor and the links of the message text area: the mention, hashtag
// and bot-command start being typed; a chosen completion put in its place (a member as one
// name image with the @-list, a name with URL characters still finding its image, hashtags
// and commands as text, the fall-back at the cursor); the links parsed from the text and
// kept in step with edits.

#include "textareafixture.h"

#include <QUrl>

using namespace TextareaTests;

namespace {

const QString kNone = QStringLiteral("(none)");

QString letters(int count) { return QString(count, QLatin1Char('a')); }

} // namespace

class TextareaMentionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> _f;

    // An area holding the text with the cursor at the position (-1: the end).
    FlatTextarea *typed(const QString &text, int cursor = -1) {
        FlatTextarea *area = _f->area(text);
        if (cursor < 0) {
            Fixture::cursorToEnd(area);
        } else {
            Fixture::setCursor(area, cursor);
        }
        return area;
    }

private slots:
    void initTestCase() { _f = std::make_unique<Fixture>(); }
    void init() { QVERIFY(_f->showHost()); }
    void cleanup() { _f->dropHost(); }
    void cleanupTestCase() { _f.reset(); }

    void start_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hello @Jo") << QStringLiteral("hello @Jo") << QStringLiteral("@Jo");
        QTest::newRow("hello @") << QStringLiteral("hello @") << QStringLiteral("@");
        QTest::newRow("a digit after @") << QStringLiteral("hello @1a") << kNone;
        QTest::newRow("mail@Jo") << QStringLiteral("mail@Jo") << QStringLiteral("@Jo");
        QTest::newRow("Chinese name") << QStringLiteral("hi @张三") << QStringLiteral("@张三");
        QTest::newRow("#tag at the start") << QStringLiteral("#tag") << QStringLiteral("#tag");
        QTest::newRow("a#tag") << QStringLiteral("a#tag") << kNone;
        QTest::newRow("a #tag") << QStringLiteral("a #tag") << QStringLiteral("#tag");
        QTest::newRow("/start at the start")
            << QStringLiteral("/start") << QStringLiteral("/start");
        QTest::newRow("x /start") << QStringLiteral("x /start") << kNone;
        QTest::newRow("64 letters after @")
            << (QStringLiteral("@") + letters(64)) << (QStringLiteral("@") + letters(64));
        QTest::newRow("65 letters after @") << (QStringLiteral("@") + letters(65)) << kNone;
        QTest::newRow("a space ends the word") << QStringLiteral("@Jo hn") << kNone;
        QTest::newRow("after an emoji image") << (QStringLiteral("@Jo") + kGrin) << kNone;
    }
    void start() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        FlatTextarea *area = typed(text);
        QString start = kNone;
        area->getMentionHashtagBotCommandStart(start);
        QCOMPARE(start, expected);
    }

    void startWithSelection() {
        FlatTextarea *area = typed(QStringLiteral("hello @Jo"));
        QTextCursor c = area->textCursor();
        c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
        area->setTextCursor(c);
        QString start;
        area->getMentionHashtagBotCommandStart(start);
        QCOMPARE(start, QString());
    }

    void insert_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected"); // getText afterwards
        QTest::addColumn<int>("positions");
        QTest::addColumn<bool>("mention"); // an image and the @-list entry
        // The typed "hn" after the cursor is part of the name: replaced, not doubled.
        QTest::newRow("hi @jo|hn") << QStringLiteral("hi @john") << 6 << QStringLiteral("@John")
                                   << QStringLiteral("hi @John  ") << 5 << true;
        QTest::newRow("the space after a full name is taken too")
            << QStringLiteral("hi @john there") << 6 << QStringLiteral("@John")
            << QStringLiteral("hi @John  there") << 10 << true;
        QTest::newRow("no @ in the line: inserted first")
            << QStringLiteral("hi ") << -1 << QStringLiteral("@John")
            << QStringLiteral("hi @John  ") << 5 << true;
        QTest::newRow("a name with URL characters")
            << QStringLiteral("hi @a") << -1 << QStringLiteral("@a#b?c%d e")
            << QStringLiteral("hi @a#b?c%d e  ") << 5 << true;
        // A Chinese name chosen by its pinyin: the typed key goes with the mention.
        QTest::newRow("chosen by another key")
            << QStringLiteral("hi @zh") << -1 << QStringLiteral("@张三")
            << QStringLiteral("hi @张三  ") << 5 << true;
        QTest::newRow("no longer before the cursor: text at the cursor")
            << QStringLiteral("hi @jo there") << -1 << QStringLiteral("@John")
            << QStringLiteral("hi @jo there@John ") << 18 << false;
        // The "#" typed decides: the member's name goes in as text, the @-list is kept.
        QTest::newRow("a member chosen for a hashtag start")
            << QStringLiteral("a@b #ta") << -1 << QStringLiteral("@John")
            << QStringLiteral("a@b @John ") << 10 << false;
        QTest::newRow("hashtag as text") << QStringLiteral("a #ta") << -1 << QStringLiteral("#tag")
                                         << QStringLiteral("a #tag ") << 7 << false;
        QTest::newRow("bot command as text")
            << QStringLiteral("/st") << -1 << QStringLiteral("/start") << QStringLiteral("/start ")
            << 7 << false;
    }
    void insert() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QFETCH(int, positions);
        QFETCH(bool, mention);
        FlatTextarea *area = typed(text, cursor);
        area->setAT({QStringLiteral("u7")});
        area->onMentionHashtagOrBotCommandInsert(chosen, QStringLiteral("u1001"));
        QCOMPARE(area->getText(), expected);
        QCOMPARE(area->getLastText(), expected);
        QCOMPARE(Fixture::length(area), positions);
        QCOMPARE(area->getATList(),
                 mention ? (QStringList{QStringLiteral("u7"), QStringLiteral("u1001")})
                         : QStringList{QStringLiteral("u7")});
        if (!mention) return;

        // The image stands before the cursor's space, under a name that is a URL for the
        // chosen text, and the document finds its picture by that name.
        const int at = area->textCursor().position() - 2;
        const QTextImageFormat image = Fixture::imageAt(area, at);
        QVERIFY(image.isValid());
        QVERIFY(!image.name().startsWith(QLatin1String("emoji://")));
        const QVariant picture =
            area->document()->resource(QTextDocument::ImageResource, QUrl(image.name()));
        QVERIFY(picture.canConvert<QImage>());
        QVERIFY(!picture.value<QImage>().isNull());
        QCOMPARE(area->getText(at, at + 1), chosen + QLatin1Char(' '));

        // One undo takes the whole choice back.
        area->undo();
        QCOMPARE(area->getLastText(), text);
    }

    // The mention picture: the text in black on transparent, a gap of about one character
    // after it; none for an empty text.
    void textImage() {
        FlatTextarea *area = _f->area();
        QVERIFY(area->changeText2Image(QString()).isNull());
        const QImage image = area->changeText2Image(QStringLiteral("@John"));
        QCOMPARE(image.height(), st::taMsgField.font->height);
        QVERIFY(image.width() > st::taMsgField.font->width(QStringLiteral("@John")));
        int inked = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 0) ++clear;
                else if (c.red() < 80 && c.green() < 80 && c.blue() < 80) ++inked;
            }
        }
        QVERIFY(inked > 10);
        QVERIFY(clear > inked);
    }

    void atList() {
        FlatTextarea *area = _f->area();
        area->addAT(QStringLiteral("u1"));
        area->addAT(QStringLiteral("u2"));
        area->addAT(QStringLiteral("u1"));
        area->removeAT(5); // out of range: ignored
        area->removeAT(-1);
        area->removeAT(1);
        QCOMPARE(area->getATList(), (QStringList{QStringLiteral("u1"), QStringLiteral("u1")}));
        area->clearAT();
        QVERIFY(area->getATList().isEmpty());
        // A deleted mention keeps its entry: the owner prunes the list.
        area->setTextFast(QStringLiteral("@jo"));
        Fixture::cursorToEnd(area);
        area->onMentionHashtagOrBotCommandInsert(QStringLiteral("@John"), QStringLiteral("u3"));
        area->selectAll();
        QTest::keyClick(area, Qt::Key_Delete);
        QCOMPARE(area->getLastText(), QString());
        QCOMPARE(area->getATList(), QStringList{QStringLiteral("u3")});
    }

    void parseLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<int>("firstStart"); // of the first link, -1: not checked
        QTest::newRow("domain, path, comma")
            << QStringLiteral("see example.com/path, then") << QStringList{"example.com/path"} << 4;
        QTest::newRow("in parentheses")
            << QStringLiteral("(example.com/path)") << QStringList{"example.com/path"} << 1;
        QTest::newRow("mail address") << QStringLiteral("name@example.com") << QStringList() << -1;
        QTest::newRow("host glued to #word")
            << QStringLiteral("example.com#word") << QStringList() << -1;
        QTest::newRow("host and a space")
            << QStringLiteral("example.com and") << QStringList{"example.com"} << -1;
        QTest::newRow("unknown top domain")
            << QStringLiteral("example.zzzz") << QStringList() << -1;
        QTest::newRow("two, with a protocol") << QStringLiteral("https://ab.cd/c and x.org?q=1")
                                              << QStringList{"https://ab.cd/c", "x.org?q=1"} << 0;
        QTest::newRow("after an emoji image")
            << (kGrin + QStringLiteral("example.com")) << QStringList{"example.com"} << 1;
    }
    void parseLinks() {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QFETCH(int, firstStart);
        FlatTextarea *area = _f->area(text);
        QSignalSpy changed(area, &FlatTextarea::linksChanged);
        area->parseLinks();
        QCOMPARE(area->linksList(), links);
        QCOMPARE(changed.size(), links.isEmpty() ? 0 : 1);
        if (firstStart >= 0) QCOMPARE(area->links().at(0).first, firstStart - 1);
        if (!links.isEmpty()) QCOMPARE(area->links().at(0).second, links.at(0).size() + 2);
        area->parseLinks(); // the same links: no signal
        QCOMPARE(changed.size(), links.isEmpty() ? 0 : 1);
    }

    // An empty text empties the list with one signal; an empty list stays quiet.
    void parseLinksOfEmptyText() {
        FlatTextarea *area = _f->area(QStringLiteral("go example.com now"));
        area->parseLinks();
        QCOMPARE(area->linksList().size(), 1);
        QSignalSpy changed(area, &FlatTextarea::linksChanged);
        QTextDocument *doc = area->document();
        doc->blockSignals(true); // the text goes without the links' upkeep
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        doc->blockSignals(false);
        area->parseLinks();
        QCOMPARE(changed.size(), 1);
        QVERIFY(area->linksList().isEmpty());
        area->parseLinks();
        QCOMPARE(changed.size(), 1);
    }

    // "go example.com x": the link's pair reaches from the space before it to the one after.
    void linkUpkeep_data() {
        QTest::addColumn<int>("at"); // -1: an emoji typed at the start
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("start"); // of the pair afterwards
        QTest::newRow("typed right after the link") << 14 << false << -1;
        QTest::newRow("typed inside the link") << 8 << false << -1;
        QTest::newRow("typed right before the link") << 3 << false << -1;
        QTest::newRow("one character between: moved") << 1 << true << 3;
        QTest::newRow("after the pair: unchanged") << 16 << true << 2;
        // Its two units typed move the link by two, and the image they become takes one back.
        QTest::newRow("an emoji before it") << -1 << true << 3;
    }
    void linkUpkeep() {
        QFETCH(int, at);
        QFETCH(bool, kept);
        QFETCH(int, start);
        FlatTextarea *area = _f->area(QStringLiteral("go example.com x"));
        area->parseLinks();
        QCOMPARE(area->links(), (QList<QPair<int, int>>{{2, 13}}));
        QSignalSpy changed(area, &FlatTextarea::linksChanged);
        Fixture::setCursor(area, qMax(at, 0));
        typeText(area, at < 0 ? kGrin : QStringLiteral("z"));
        QCOMPARE(changed.size(), kept ? 0 : 1);
        if (!kept) {
            QVERIFY(area->links().isEmpty());
            return;
        }
        QCOMPARE(area->links(), (QList<QPair<int, int>>{{start, 13}}));
        QCOMPARE(area->linksList(), QStringList{QStringLiteral("example.com")});
    }
};

QTEST_MAIN(TextareaMentionsTest)
#include "tst_textareamentions.moc"
