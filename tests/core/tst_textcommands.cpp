/*
 * Checks the commands that are embedded in text as a marker unit, a code, optional arguments and a
 * closing marker. textSkipCommand() returns the position after a whole command, or the start if
 * there is none; the reader rows express this as an offset. The builders are compared with units
 * written out by hand and then read back by the same reader, so both sides must agree on layout
 * and limits. The remaining tests cover functions that flatten, clean or escape text in which
 * markers may occur.
 */
#include "core/textcommands.h"

#include <QtTest>

namespace {

const QChar M(TextCommand);

// A string of code units.
QString units(std::initializer_list<int> codes) {
    QString result;
    // The cast keeps 16 bits, so codes are code units; a character above U+FFFF has to be given as
    // its two halves.
    for (const int code : codes) result.append(QChar(ushort(code)));
    return result;
}

QString url(int length) { return QString(length, QLatin1Char('u')); }

} // namespace

class TextCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // "end" is the end of the range given to the reader (-1: the whole text); "expected"
    // the offset it returns (0: no command).
    void skipCommand_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("allowUrl");
        QTest::addColumn<int>("expected");

        const int m = TextCommand;
        QTest::newRow("bold on") << units({m, 0x01, m}) << -1 << true << 3;
        QTest::newRow("link index 0x7FFF") << units({m, 0x07, 0x7FFF, m}) << -1 << true << 4;
        QTest::newRow("link index 0x8000") << units({m, 0x07, 0x8000, m}) << -1 << true << 0;
        QTest::newRow("link index 0 ends a link") << units({m, 0x07, 0, m}) << -1 << true << 4;
        // The offset counts marker, code and length, 4095 units of URL and the closing marker:
        // 4095 + 4 = 4099.
        QTest::newRow("url length 0x0FFF")
            << QString(units({m, 0x08, 0x0FFF}) + url(0x0FFF) + M) << -1 << true << 0x0FFF + 4;
        // The text holds all 4096 units and the closing marker, so the length limit alone is what
        // rejects it.
        QTest::newRow("url length 0x1000")
            << QString(units({m, 0x08, 0x1000}) + url(0x1000) + M) << -1 << true << 0;
        QTest::newRow("url allowed")
            << QString(units({m, 0x08, 3}) + url(3) + M) << -1 << true << 7;
        QTest::newRow("url not allowed")
            << QString(units({m, 0x08, 3}) + url(3) + M) << -1 << false << 0;
        // The length claims 4095 units but just 4 follow; it has to be checked against the end of
        // the range before being skipped.
        QTest::newRow("url longer than the text")
            << QString(units({m, 0x08, 0x0FFF}) + url(3) + M) << -1 << true << 0;
        // The URL is skipped by its length, not by looking for a marker: offsets 3 to 5 are URL, 6
        // closes, and 7 is returned.
        QTest::newRow("url with a marker inside")
            << units({m, 0x08, 3, m, m, m, m}) << -1 << true << 7;
        QTest::newRow("colour") << units({m, 0x09, 0xFF, 0, 0x10, 0xFF, m}) << -1 << true << 7;
        QTest::newRow("colour component 0x100")
            << units({m, 0x09, 0xFF, 0x100, 0, 0, m}) << -1 << true << 0;
        // The closing marker sits at offset 6, which is outside a range of 6 units, so it must not
        // count.
        QTest::newRow("colour marker at the end")
            << units({m, 0x09, 1, 2, 3, 4, m}) << 6 << true << 0;
        QTest::newRow("colour cut short") << units({m, 0x09, 1, 2}) << -1 << true << 0;
        QTest::newRow("skip block with 0x10 arguments")
            << units({m, 0x0B, 0x10, 0x10, m}) << -1 << true << 5;
        QTest::newRow("tag slot") << units({m, 0x20, 0x28, m}) << -1 << true << 4;
        // This code and 0x21 take no argument, so the closing marker has to follow at once: 3
        // units in all.
        QTest::newRow("code 0x0C") << units({m, 0x0C, m}) << -1 << true << 3;
        QTest::newRow("code 0x21") << units({m, 0x21, m}) << -1 << true << 3;
        QTest::newRow("closing marker missing") << units({m, 0x07, 5}) << -1 << true << 0;
        QTest::newRow("wrong closing marker") << units({m, 0x07, 5, 'x'}) << -1 << true << 0;
        QTest::newRow("closing marker past the end") << units({m, 0x01, m}) << 2 << true << 0;
        QTest::newRow("marker last") << units({m}) << -1 << true << 0;
        QTest::newRow("marker and code only") << units({m, 0x01}) << -1 << true << 0;
        QTest::newRow("no marker") << QStringLiteral("ab") << -1 << true << 0;
        // Start and end are equal, so not even the first unit may be taken as a marker.
        QTest::newRow("empty range") << units({m, 0x01, m}) << 0 << true << 0;
    }

    void skipCommand() {
        QFETCH(QString, text);
        QFETCH(int, end);
        QFETCH(bool, allowUrl);
        QFETCH(int, expected);
        const QChar *from = text.constData();
        const QChar *to = from + (end < 0 ? text.size() : end);
        QCOMPARE(int(textSkipCommand(from, to, allowUrl) - from), expected);
    }

    // Every builder makes exactly the command the reader takes whole.
    void builders_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");

        const int m = TextCommand;
        QTest::newRow("skip block") << textcmdSkipBlock(0x10, 7) << units({m, 0x0B, 0x10, 7, m});
        QTest::newRow("link by index")
            << textcmdStartLink(ushort(0x7FFF)) << units({m, 0x07, 0x7FFF, m});
        // Ending a link is the link command with index 0, so 0 cannot name a link.
        QTest::newRow("stop link") << textcmdStopLink() << units({m, 0x07, 0, m});
        QTest::newRow("link by url")
            << textcmdStartLink(QStringLiteral("abc")) << units({m, 0x08, 3, 'a', 'b', 'c', m});
        QTest::newRow("url of 4095")
            << textcmdStartLink(url(4095)) << QString(units({m, 0x08, 4095}) + url(4095) + M);
        QTest::newRow("colour") << textcmdStartColor(0x68, 0xC7, 0x7A, 0xFF)
                                << units({m, 0x09, 0x68, 0xC7, 0x7A, 0xFF, m});
        QTest::newRow("stop colour") << textcmdStopColor() << units({m, 0x0A, m});
    }

    void builders() {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        QCOMPARE(command, expected);
        const QChar *begin = command.constData();
        // Getting the start back would mean that the command was refused. allowUrl is left to its
        // default, which has to admit the URL rows.
        QCOMPARE(textSkipCommand(begin, begin + command.size()), begin + command.size());
    }

    void linkBuilders() {
        QCOMPARE(textcmdStartLink(url(4095)).size(), 4099);
        // One unit over the limit gives no command at all rather than a shortened URL.
        QVERIFY(textcmdStartLink(url(4096)).isEmpty());
        QCOMPARE(textcmdLink(ushort(3), QStringLiteral("t")),
                 textcmdStartLink(ushort(3)) + QStringLiteral("t") + textcmdStopLink());
        QCOMPARE(textcmdLink(QStringLiteral("x.org"), QStringLiteral("t")),
                 textcmdStartLink(QStringLiteral("x.org")) + QStringLiteral("t") +
                     textcmdStopLink());
        // A URL too long for a command leaves the text and the stop command.
        QCOMPARE(textcmdLink(url(4096), QStringLiteral("t")),
                 QStringLiteral("t") + textcmdStopLink());
    }

    void oneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("expected");

        const QString words = QStringLiteral("  word\nsecond  ");
        QTest::newRow("trimmed") << words << true << false << "word second";
        QTest::newRow("not trimmed") << words << false << false << "  word second  ";
        QTest::newRow("U+009C is a newline")
            << QString(QStringLiteral("a") + QChar(ushort(0x9C)) + QStringLiteral("b")) << true
            << false << "a b";
        // The outer markers go, but the tab between the letters stays a tab.
        QTest::newRow("marker trimmed even when rich")
            << QString(M + QStringLiteral("a\tb") + M) << true << true << "a\tb";
        QTest::newRow("bad characters trimmed")
            << QString(QChar(ushort(0x202C)) + QStringLiteral("a") + QChar(ushort(0xFE0E))) << true
            << false << "a";
        QTest::newRow("only spaces") << QStringLiteral(" \n ") << true << false << "";
    }

    void oneLine() {
        QFETCH(QString, text);
        QFETCH(bool, trim);
        QFETCH(bool, rich);
        QFETCH(QString, expected);
        QCOMPARE(textOneLine(text, trim, rich), expected);
    }

    void cleanAndPrepare() {
        // Each marker becomes one space and is not removed, so the length stays 4.
        const QString marked = QStringLiteral("a") + M + QStringLiteral("b") + M;
        QCOMPARE(textClean(marked), QStringLiteral("a b "));
        QCOMPARE(textRichPrepare(marked), QStringLiteral("a b "));

        // The input is a backslash and a bracket, 2 units. Each gets a backslash in front, which
        // makes 4: three backslashes, then the bracket.
        const QString escaped = textRichPrepare(QStringLiteral("\\["));
        QCOMPARE(escaped.size(), 4);
        QCOMPARE(escaped, QStringLiteral("\\\\\\["));
        // A closing bracket gets no escape; the backslash is doubled, so 5 units become 6.
        QCOMPARE(textRichPrepare(QStringLiteral("x]y\\z")), QStringLiteral("x]y\\\\z"));

        const QString plain = QStringLiteral("plain ] text \u00E9");
        QCOMPARE(textClean(plain), plain);
        QCOMPARE(textRichPrepare(plain), plain);
    }
};

QTEST_GUILESS_MAIN(TextCommandsTest)
#include "tst_textcommands.moc"
