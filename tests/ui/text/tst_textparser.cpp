#include "core/settings.h"
#include "core/textcommands.h"
#include "textfixture.h"
#include "ui/text/textentities.h"
#include "ui/text/textlinks.h"

#include <QRandomGenerator>
#include <QtTest>

using textfixture::font;
using textfixture::fromUcs4;

namespace {

const TextParseOptions kRich = {TextParseMultiline | TextParseRichText | TextParseLinks, 0, 0,
                                Qt::LayoutDirectionAuto};
const TextParseOptions kAllLinks = {TextParseMultiline | TextParseLinks | TextParseMentions |
                                        TextParseHashtags | TextParseBotCommands | TextParseMono,
                                    0, 0, Qt::LayoutDirectionAuto};

// Block kinds with flags and link indices, and the plain text they cover: "t2[ab] n e[x]".
QString describe(const Text &text) {
    QStringList parts;
    const auto &blocks = text.blocks();
    for (int i = 0; i < blocks.size(); ++i) {
        const ITextBlock *block = blocks.at(i);
        const int to = (i + 1 < blocks.size()) ? blocks.at(i + 1)->from() : text.plainText().size();
        QString part;
        switch (block->type()) {
        case TextBlockTypeNewline: part = QStringLiteral("n"); break;
        case TextBlockTypeEmoji: part = QStringLiteral("e"); break;
        case TextBlockTypeSkip: part = QStringLiteral("s"); break;
        default: part = QStringLiteral("t"); break;
        }
        if (block->flags()) part += QString::number(block->flags(), 16);
        if (block->lnkIndex()) part += QStringLiteral("@%1").arg(block->lnkIndex());
        if (block->type() != TextBlockTypeNewline) {
            part += QLatin1Char('[') + text.plainText().mid(block->from(), to - block->from()) +
                    QLatin1Char(']');
        }
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QString linkTypes(const Text &text) {
    QStringList result;
    for (const auto &link : text.links()) {
        result << (link ? QString(link->type()) : QStringLiteral("null"));
    }
    return result.join(QLatin1Char(','));
}

} // namespace

class TextParserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { textfixture::loadFonts(); }
    void cleanupTestCase() { style::stopManager(); }

    void blocks_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<EntityInText>>("entities");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("expected");

        const int rich = kRich.flags, plain = TextParseMultiline;
        const int all = kAllLinks.flags;
        QTest::newRow("only spaces") << "   " << QList<EntityInText>() << plain << "";
        QTest::newRow("combining marks kept to two")
            << "a\u0301\u0302\u0303b" << QList<EntityInText>() << plain << "t[a\u0301\u0302b]";
        QTest::newRow("mark after a dropped character")
            << "a\u0080\u0301b" << QList<EntityInText>() << plain << "t[ab]";
        QTest::newRow("lone high surrogate at the end")
            << QStringLiteral("ab") + QChar(0xD83D) << QList<EntityInText>() << rich << "t[ab]";
        QTest::newRow("lone low surrogate inside") << QStringLiteral("a") + QChar(0xDC00) + "b"
                                                   << QList<EntityInText>() << plain << "t[ab]";
        QTest::newRow("surrogate pair whole")
            << "a" + fromUcs4({0x1D400}) + "b" << QList<EntityInText>() << plain
            << "t[a" + fromUcs4({0x1D400}) + "b]";
        QTest::newRow("emoji takes its spaces")
            << fromUcs4({0x1F600}) + "  word" << QList<EntityInText>() << plain
            << "e[" + fromUcs4({0x1F600}) + "  ] t[word]";
        QTest::newRow("postfix added")
            << "a\u263Ab" << QList<EntityInText>() << plain << "t[a] e[\u263A\uFE0F] t[b]";
        QTest::newRow("mark after emoji dropped")
            << fromUcs4({0x1F600, 0x301}) + "b" << QList<EntityInText>() << plain
            << "e[" + fromUcs4({0x1F600}) + "] t[b]";
        QTest::newRow("joined sequence one block")
            << "x" + fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}) << QList<EntityInText>()
            << plain << "t[x] e[" + fromUcs4({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}) + "]";
        QTest::newRow("newline without multiline")
            << "a\nb" << QList<EntityInText>() << 0 << "t[a b]";
        QTest::newRow("newline with multiline")
            << "a\nb" << QList<EntityInText>() << plain << "t[a] n t[b]";
        QTest::newRow("pre in the middle of a line")
            << "ab cd ef" << QList<EntityInText>{EntityInText(EntityInTextPre, 3, 2)} << all
            << "t[ab ] n t40[cd] n t[ ef]";
        QTest::newRow("emoji right after pre")
            << "ab cd" + fromUcs4({0x1F600})
            << QList<EntityInText>{EntityInText(EntityInTextPre, 3, 2)} << all
            << "t[ab ] n t40[cd] n e[" + fromUcs4({0x1F600}) + "]";
        QTest::newRow("bold entity")
            << "ab cd" << QList<EntityInText>{EntityInText(EntityInTextBold, 0, 2)} << all
            << "t10[ab] t[ cd]";
        QTest::newRow("format entities dropped without mono")
            << "ab cd" << QList<EntityInText>{EntityInText(EntityInTextBold, 0, 2)}
            << int(TextParseLinks) << "t[ab cd]";
        QTest::newRow("entities outside the source are clamped")
            << "abc"
            << QList<EntityInText>{EntityInText(EntityInTextBold, 1, 100),
                                   EntityInText(EntityInTextUrl, 50, 10),
                                   EntityInText(EntityInTextItalic, -5, 7)}
            << all << "t2[a] t12[bc]";
        QTest::newRow("markup bold first word")
            << "\x10\x01\x10one\x10\x02\x10 two" << QList<EntityInText>() << rich
            << "t1[one] t[ two]";
        QTest::newRow("double bold-on is one run")
            << "\x10\x01\x10"
               "a\x10\x01\x10"
               "b\x10\x02\x10\x10\x02\x10"
               "c"
            << QList<EntityInText>() << rich << "t1[ab] t[c]";
        QTest::newRow("command at the edges without rich")
            << "\x10\x01\x10one\x10\x02\x10two\x10\x02\x10" << QList<EntityInText>() << plain
            << "t[one   two]";
        QTest::newRow("skip block command") << "a" + textcmdSkipBlock(10, 12) + "b"
                                            << QList<EntityInText>() << rich << "t[a] s[_] t[b]";
    }
    void blocks() {
        QFETCH(QString, source);
        QFETCH(QList<EntityInText>, entities);
        QFETCH(int, flags);
        QFETCH(QString, expected);
        textfixture::ScopedTinyEmoji emoji;
        Text text;
        text.setMarkedText(font(), source, entities, {flags, 0, 0, Qt::LayoutDirectionAuto});
        VERIFY_TEXT(text);
        QCOMPARE(describe(text), expected);
    }

    void tildeRuns() {
        const bool retina = cRetina();
        cSetRetina(false);
        Text text;
        text.setText(style::Font(13, 0, 0), QStringLiteral("a~~b"), _textPlainOptions);
        VERIFY_TEXT(text);
        QCOMPARE(describe(text), QStringLiteral("t[a] t8[~~] t[b]"));
        cSetRetina(true);
        text.setText(style::Font(13, 0, 0), QStringLiteral("a~~b"), _textPlainOptions);
        QCOMPARE(describe(text), QStringLiteral("t[a~~b]"));
        cSetRetina(retina);
    }

    void limits() {
        Text text;
        text.setText(font(), QString(33000, QLatin1Char('a')), _textPlainOptions);
        QCOMPARE(text.plainText().size(), 0x8000);
        VERIFY_TEXT(text);

        // A box of 100 x 50 in a font 20 high parses until the blocks pass 300 pixels.
        const style::Font big(20, 0, 0);
        const QString words = QStringLiteral("word ").repeated(400);
        Text boxed;
        boxed.setText(big, words, {TextParseMultiline, 100, 50, Qt::LayoutDirectionAuto});
        VERIFY_TEXT(boxed);
        QFixed sum = 0;
        for (const ITextBlock *block : boxed.blocks()) {
            sum += block->f_width();
        }
        const int stop = ((50 / big->height) + 1) * 100;
        QVERIFY(sum.floor().toInt() > stop);
        QVERIFY(boxed.plainText().size() < words.size());
    }

    void longShownTextKeepsSixteenBits() {
        // A link entity appends its whole shown text in one step; it is cut so that every
        // symbol index still fits.
        const QString head(0x7FF0, QLatin1Char('a'));
        const QString url =
            QStringLiteral("http://example.com/") + QString(0x9000, QLatin1Char('b'));
        Text text;
        text.setMarkedText(font(), head + QLatin1Char(' ') + url,
                           {EntityInText(EntityInTextUrl, head.size() + 1, url.size())});
        VERIFY_TEXT(text);
        QVERIFY(text.plainText().size() > 0x8000);
    }

    void linkNumbering() {
        Text text;
        text.setText(font(),
                     textcmdLink(3, QStringLiteral("three")) +
                         QStringLiteral(" http://a.example.com"),
                     kRich);
        VERIFY_TEXT(text);
        QCOMPARE(linkTypes(text), QStringLiteral("null,null,null,TextLink"));
        QVERIFY(text.links().at(3)->fullDisplayed());

        Text three;
        three.setText(
            font(),
            textcmdLink(2, QStringLiteral("x")) + QStringLiteral(" http://a.com http://b.com ") +
                textcmdLink(QStringLiteral("http://cmd.example.com"), QStringLiteral("y")) +
                QStringLiteral(" http://c.com"),
            kRich);
        VERIFY_TEXT(three);
        QCOMPARE(linkTypes(three), QStringLiteral("null,null,TextLink,TextLink,TextLink,TextLink"));
        QCOMPARE(three.links().at(2)->text(), QStringLiteral("http://a.com"));
        QCOMPARE(three.links().at(3)->text(), QStringLiteral("http://b.com"));
        QCOMPARE(three.links().at(4)->text(), QStringLiteral("http://cmd.example.com"));
        QVERIFY(!three.links().at(4)->fullDisplayed());
        QCOMPARE(three.links().at(5)->text(), QStringLiteral("http://c.com"));
    }

    void linkKinds_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("target");
        const int all = kAllLinks.flags;
        QTest::newRow("mention") << "hi @alice" << all << "MentionLink"
                                 << "@alice";
        QTest::newRow("hashtag") << "#tag text" << all << "HashtagLink"
                                 << "#tag";
        QTest::newRow("bot command") << "/start" << all << "BotCommandLink"
                                     << "/start";
        QTest::newRow("email") << "me@example.com" << all << "EmailLink"
                               << "me@example.com";
        QTest::newRow("mention to microblog")
            << "@alice" << (all | TextParseMicroblogLinks | TextParsePhotoSiteLinks) << "TextLink"
            << textMicroblogBase() + "/alice";
        QTest::newRow("hashtag to photo site")
            << "#tag x" << (all | TextParsePhotoSiteLinks) << "TextLink"
            << textPhotoSiteBase() + "/explore/tags/tag/";
    }
    void linkKinds() {
        QFETCH(QString, source);
        QFETCH(int, flags);
        QFETCH(QString, type);
        QFETCH(QString, target);
        Text text;
        text.setText(font(), source, {flags, 0, 0, Qt::LayoutDirectionAuto});
        VERIFY_TEXT(text);
        QCOMPARE(text.links().size(), 1);
        QCOMPARE(QString(text.links().first()->type()), type);
        QCOMPARE(text.links().first()->text(), target);
    }

    void richMarkup_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<int>("links");
        QTest::newRow("bold then plain") << "[b]one[/b] two"
                                         << "one two"
                                         << "t1[one] t[ two]" << 0;
        QTest::newRow("link") << "see [a href=\"http://x.com\"]here[/a]"
                              << "see here"
                              << "t[see ] t@1[here]" << 1;
        QTest::newRow("failed tags stay") << "[B]x[a hrf=\"y\"]z[q]"
                                          << "[B]x[a hrf=\"y\"]z[q]"
                                          << "t[[B]x[a hrf=\"y\"]z[q]]" << 0;
        QTest::newRow("escaped bracket") << "\\[b]x\\\\"
                                         << "[b]x\\"
                                         << "t[[b]x\\]" << 0;
        QTest::newRow("long href removed")
            << "[a href=\"" + QString(4096, QLatin1Char('u')) + "\"]x[/a]"
            << "x"
            << "t[x]" << 0;
        QTest::newRow("custom tag") << "[c]name[/c]: hi"
                                    << "name: hi"
                                    << "t@1[name] t[: hi]" << 1;
    }
    void richMarkup() {
        QFETCH(QString, markup);
        QFETCH(QString, plain);
        QFETCH(QString, blocks);
        QFETCH(int, links);
        QMap<QChar, QPair<QString, QString>> tags;
        tags.insert(QLatin1Char('c'), qMakePair(textcmdStartLink(1), textcmdStopLink()));
        Text text;
        text.setRichText(font(), markup, _defaultOptions, tags);
        VERIFY_TEXT(text);
        QCOMPARE(text.plainText(), plain);
        QCOMPARE(describe(text), blocks);
        QCOMPARE(text.links().size(), links);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("links and mentions")
            << "Mail me@example.com, see https://example.com/a%20b?q=1 or @bob #tag /cmd";
        QTest::newRow("code and pre") << "x `code` y\n```\npre block\n```\nz http://t.co";
        QTest::newRow("idn") << "go to http://пример.рф/путь now";
    }
    void roundTrip() {
        QFETCH(QString, source);
        Text first;
        first.setText(font(), source, kAllLinks);
        VERIFY_TEXT(first);
        const QString original = first.original(0, 0xFFFF, Text::ExpandLinksShortened);
        const QList<EntityInText> entities = first.originalEntities();
        Text second;
        second.setMarkedText(font(), original, entities, kAllLinks);
        VERIFY_TEXT(second);
        QCOMPARE(second.plainText(), first.plainText());
        QCOMPARE(linkTypes(second), linkTypes(first));
        QCOMPARE(describe(second), describe(first));
    }

    // Lone surrogates, command marker runs, long texts: every parse keeps the invariants.
    void seededRandom() {
        textfixture::ScopedTinyEmoji emoji;
        QRandomGenerator random(20261217);
        const QVector<ushort> pieces = {'a',    ' ',    '\n',   0x10,  0x01,   0x02,   0x07, 0x08,
                                        0xD83D, 0xDE00, 0xDC00, 0x301, 0x263A, 0xFE0F, '@',  '#',
                                        '/',    '.',    ':',    '`',   0x5D0,  '~'};
        for (int round = 0; round < 60; ++round) {
            const int length = (round % 10 == 0) ? 40000 : int(random.bounded(400));
            QString source;
            source.reserve(length);
            for (int i = 0; i < length; ++i) {
                source += QChar(pieces.at(int(random.bounded(pieces.size()))));
                if (random.bounded(30) == 0) {
                    source += QStringLiteral("http://x.com/");
                }
            }
            const int flags = int(random.bounded(0x80)) | TextParseLinks;
            Text text(int(random.bounded(2)) ? 50 : 0x7FFFFF);
            text.setText(font(), source, {flags, 0, 0, Qt::LayoutDirectionAuto});
            VERIFY_TEXT(text);
            QVERIFY(text.countHeight(120) >= 0);
            const QString original = text.original(0, 0xFFFF, Text::ExpandLinksAll);
            Q_UNUSED(original);
            const auto entities = text.originalEntities();
            Text again;
            again.setMarkedText(font(), text.original(), entities,
                                {flags, 0, 0, Qt::LayoutDirectionAuto});
            VERIFY_TEXT(again);
        }
    }
};

QTEST_MAIN(TextParserTest)
#include "tst_textparser.moc"
