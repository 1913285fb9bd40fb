#include "core/textcommands.h"
#include "ui/text/TextParseOptions.h"
#include "ui/text/textentities.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const int kAll = TextParseMentions | TextParseHashtags | TextParseBotCommands | TextParseMono;

// "type:offset:length" for each entity, separated by spaces.
QString describe(const QList<EntityInText> &entities) {
    static const char *const names[] = {"url", "custom", "email",  "hashtag", "mention",
                                        "bot", "bold",   "italic", "code",    "pre"};
    QStringList parts;
    for (const EntityInText &entity : entities) {
        parts.push_back(QStringLiteral("%1:%2:%3")
                            .arg(QLatin1String(names[entity.type]))
                            .arg(entity.offset)
                            .arg(entity.length));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TextEntitiesTest : public QObject {
    Q_OBJECT

private slots:
    // "after" is the text as detection leaves it; a null string means unchanged.
    void detect_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("after");

        const int tags = TextParseHashtags, mentions = TextParseMentions,
                  bots = TextParseBotCommands, mono = TextParseMono;
        const QString same;
        auto row = [&](const char *name, const QString &text, int flags, const char *expected,
                       const QString &after = QString(), bool rich = false) {
            QTest::newRow(name) << text << flags << rich << QString::fromLatin1(expected) << after;
        };

        row("hashtag at the start", "#tag text", tags, "hashtag:0:4");
        row("hashtag later", "text #tag more", tags, "");
        row("hashtag without white space after", "#tag", tags, "");
        row("hashtag of 100", QString("#" + QString(100, 'a') + " x"), tags, "hashtag:0:101");
        row("hashtag of 101", QString("#" + QString(101, 'a') + " x"), tags, "");
        row("hashtag and ideographic space", "#tag\u3000x", tags, "hashtag:0:4");
        row("hashtags not asked", "#tag text", 0, "");

        row("mention", "hi @alice", mentions, "mention:3:6");
        row("mention and a word", "hi @alice bob", mentions, "mention:3:6");
        row("mention and spaces", "hi @alice   bob", mentions, "mention:3:6");
        row("mention ending in a comma", "x @alice, hi", mentions, "");
        row("mention in brackets", "(@bob)", mentions, "");
        row("digit-led mention, then one", "@1abc @bob", mentions, "mention:6:4");
        row("letter before at sign", "a@bob x", mentions, "");
        row("one-letter mention", "@b", mentions, "mention:0:2");
        row("mention after ideographic space", "hi\u3000@alice\u3000x", mentions, "mention:3:6");

        row("bot command with bot", "/start@somebot now", bots, "bot:0:14");
        row("bot command and full stop", "a /help.", bots, "bot:2:5");
        row("bot name of 4", "/start@abcd now", bots, "bot:0:6");
        row("bot command ended by a non-ASCII letter", "/start\u00E9", bots, "bot:0:6");
        row("bot command before an emoji", "/start\U0001F600 x", bots, "bot:0:6");

        row("trailing full stop", "see example.com.", 0, "url:4:11");
        row("trailing punctuation run", "example.com?!", 0, "url:0:11");
        row("inner comma kept", "example.com/a,b", 0, "url:0:15");
        row("query", "example.net?x=1", 0, "url:0:15");
        row("unlisted domain", "example.zz here", 0, "");
        row("machine name with protocol and port", "http://localhost:8080/path", 0, "url:0:26");
        // A numeric address after a protocol: its first label is taken for a machine name, and a
        // machine name glued to a full stop is no address; the labels after it start after a
        // full stop. Without a protocol a name needs a dot.
        row("numeric address with protocol", "http://127.0.0.1:8765/page", 0, "");
        row("machine name and port without protocol", "localhost:8765/page", 0, "");
        row("protocol in capitals", "HTTP://Example.COM", 0, "url:0:18");
        row("protocol outside the set", "file://example.com/x", 0, "");
        row("host glued to a hash", "example.com#x", 0, "");
        row("host glued to a low line", "example.net_abc", 0, "");
        row("look-behind", "x=example.net", 0, "");
        row("look-behind on a non-ASCII letter", "\u00E9example.com", 0, "");
        row("nested brackets", "(see example.com/a_(b))", 0, "url:5:17");
        row("mismatched bracket", "example.com/(a]", 0, "url:0:12");
        row("unopened bracket", "example.com/x)y", 0, "url:0:13");
        row("angle brackets", "<example.com>", 0, "url:1:11");
        row("square brackets", "[example.com]", 0, "url:1:11");
        row("Cyrillic host", "\u0441\u0430\u0439\u0442.\u0440\u0444 ok", 0, "url:0:7");
        row("e-mail with unlisted domain", "mail me@example.zz now", 0, "email:5:13");
        row("e-mail whose local part looks like an address", "x.zz@example.com", 0, "email:0:16");
        // The local part must reach the at sign: no e-mail across a line break.
        row("no e-mail across a line break", "ab\n@example.com", 0, "url:4:11");
        // A stray surrogate half hides nothing else, and still ends an address.
        const QString half(QChar(ushort(0xD800)));
        row("lone half elsewhere", QString(half + " example.com @bob"), mentions,
            "url:2:11 mention:14:4");
        row("lone half after an address", QString("example.com/ab" + half + "c"), 0, "url:0:14");

        row("code span", "say `a b` now", mono, "code:4:3", "say a b now");
        row("code glued to letters", "a`b`c", mono, "");
        row("code span across a newline", "a `b\nc` d", mono, "");
        row("pre block", "x ```\ncode\n``` y", mono, "pre:2:4", "x\ncode\ny");
        row("pre block of four", "x ````\ncode\n```` y", mono, "pre:2:4", "x\ncode\ny");
        row("pre block's blank edges", "```  \n  code  \n  ```", mono, "pre:0:8", "  code  ");
        row("code then address", "see `example.com` and example.org", mono, "code:4:11 url:20:11",
            "see example.com and example.org");
        row("code after ideographic space", "a\u3000`b`", mono, "code:2:1", "a\u3000b");
        row("pre after ideographic space", "a\u3000```x```", mono, "pre:2:1", "a\nx");
        row("look-behind of a protocol on a non-ASCII letter", "\u00E9http://localhost", 0, "");
        // An address may not run into a block that follows it.
        row("address before a code span", "example.com/a,`b`", mono, "url:0:14 code:14:1",
            "example.com/a,b");
        row("everything", "#go @bob /run example.com `x`", kAll,
            "hashtag:0:3 mention:4:4 bot:9:4 url:14:11 code:26:1", "#go @bob /run example.com x");

        const QString linked =
            "see " + textcmdLink(QStringLiteral("http://example.com"), QStringLiteral("here")) +
            " ok";
        row("address inside a link command", linked, 0, "", same, true);
        row("link command read as text", linked, 0, "url:7:18");
        const QString second = "a " + textcmdStartLink(ushort(1)) + "b " +
                               textcmdLink(QStringLiteral("http://example.com"), "c");
        row("address inside a second command", second, 0, "", same, true);
        const QString mentionInside = textcmdLink(QStringLiteral(" @bob "), "t") + " @amy";
        row("mention inside a link command", mentionInside, mentions, "mention:16:4", same, true);
        row("mention in a command read as text", mentionInside, mentions,
            "mention:4:4 mention:16:4");
    }

    void detect() {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(bool, rich);
        QFETCH(QString, expected);
        QFETCH(QString, after);
        const QString original = text;
        QCOMPARE(describe(textParseEntities(text, flags, rich)), expected);
        QCOMPARE(text, after.isNull() ? original : after);
    }

    // The shared expressions keep the classes they were written for: Unicode "\s" and
    // "\w" where names and tags are cut, ASCII where bot commands and mail names are.
    void expressionOptions() {
        const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
        QCOMPARE(reDomain().patternOptions(), unicode);
        QCOMPARE(reHashtag().patternOptions(), unicode);
        QCOMPARE(reMailName().patternOptions(), QRegularExpression::NoPatternOption);
        QCOMPARE(reMailStart().patternOptions(), QRegularExpression::NoPatternOption);
        QCOMPARE(reBotCommand().patternOptions(), QRegularExpression::NoPatternOption);
        for (const QRegularExpression *re :
             {&reDomain(), &reMailName(), &reMailStart(), &reHashtag(), &reBotCommand()}) {
            QVERIFY2(re->isValid(), qPrintable(re->errorString()));
        }
        QVERIFY(reMailStart().match(QStringLiteral("me.x@host")).hasMatch());
        QVERIFY(!reMailStart().match(QStringLiteral("http://host")).hasMatch());
    }

    // Refused candidates cost one search each: an expression is searched again only once
    // the walk has passed its last match.
    void searchesGrowWithCandidates() {
        const int candidates = 6400;
        QString text;
        for (int i = 0; i != candidates; ++i) text += QStringLiteral("a.zz ");
        QCOMPARE(text.size(), 32000);
        const quint64 before = textEntitySearchCount();
        QVERIFY(textParseEntities(text, kAll, true).isEmpty());
        const quint64 searches = textEntitySearchCount() - before;
        QVERIFY2(searches <= quint64(candidates) + 16, qPrintable(QString::number(searches)));
    }
};

QTEST_GUILESS_MAIN(TextEntitiesTest)
#include "tst_textentities.moc"
