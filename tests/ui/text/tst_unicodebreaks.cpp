// Word breaking against Unicode's own break tests: the words of a block must start exactly
// where the toolkit's line-breaking analysis allows a break or white space ends (a no-break
// space among them: it ends a word joined to the next), and the pieces of a broken word only
// at grapheme boundaries. How often
// the toolkit itself agrees with the files is printed, not asserted (it follows its own
// Unicode version and rules).

#include "textfixture.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <QtTest>
#include <private/qtextengine_p.h>

namespace {

struct BreakCase {
    QString text;
    QVector<int> breaks; // the file's break positions in UTF-16 units
};

// Cases of a break test file whose characters the toolkit's Unicode version knows.
QVector<BreakCase> readCases(const QString &path) {
    QVector<BreakCase> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
        if (line.isEmpty()) {
            continue;
        }
        BreakCase one;
        bool known = true;
        for (const QString &token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token == QStringLiteral("\u00F7")) {
                one.breaks.push_back(one.text.size());
            } else if (token != QStringLiteral("\u00D7")) {
                const uint code = token.toUInt(nullptr, 16);
                if (QChar::unicodeVersion(code) == QChar::Unicode_Unassigned ||
                    QChar::unicodeVersion(code) > QChar::currentUnicodeVersion() ||
                    QChar::category(code) == QChar::Other_Surrogate) {
                    known = false;
                }
                one.text += QString::fromUcs4(&code, 1);
            }
        }
        if (known && !one.text.isEmpty()) {
            result.push_back(one);
        }
    }
    return result;
}

const QString kFolder = QStringLiteral("/usr/share/unicode/auxiliary/");

// White space ends a word; after a no-break space the word is joined to the one before.
bool wordSpace(QChar c) { return c.isSpace(); }

} // namespace

class UnicodeBreaksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { textfixture::loadFonts(); }
    void cleanupTestCase() { style::stopManager(); }

    void lineBreaks() {
        const auto cases = readCases(kFolder + QStringLiteral("LineBreakTest.txt"));
        QVERIFY2(cases.size() > 1000, "LineBreakTest.txt of the unicode-data package");
        int agree = 0, attached = 0, tailored = 0;
        for (const BreakCase &one : cases) {
            const QString &s = one.text;
            // A mark attached to a space joins the white space's cluster; such cases have no
            // white-space edge to compare.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
            bool joined = false;
            for (int i = 1; i < s.size() && !joined; ++i) {
                graphemes.setPosition(i);
                joined = (s.at(i - 1).isSpace() != s.at(i).isSpace()) && !graphemes.isAtBoundary();
            }
            if (joined) {
                ++attached;
                continue;
            }
            const TextBlock block(textfixture::font(), s, 0x7FFFFF, 0, uint16(s.size()), 0,
                                  style::Color(), 0);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line, s);
            QStackTextEngine engine(s, textfixture::font()->qfont);
            engine.itemize();
            // Words end between glyph clusters: a break the shaper put inside one cluster (a
            // modifier joined to its base) cannot be taken.
            QVector<bool> clusterStart(s.size() + 1, false);
            for (int item = 0; item < engine.layoutData->items.size(); ++item) {
                engine.shape(item);
                const QScriptItem &si = engine.layoutData->items.at(item);
                const unsigned short *clusters = engine.logClusters(&si);
                const int length = engine.length(item);
                for (int i = 0; i < length; ++i) {
                    clusterStart[si.position + i] = (i == 0 || clusters[i] != clusters[i - 1]);
                }
            }
            const QCharAttributes *attributes = engine.attributes();
            QVector<int> expected, analysed;
            for (int i = 0; i < s.size(); ++i) {
                if (wordSpace(s.at(i)) || s.at(i).isLowSurrogate() || !clusterStart[i]) {
                    continue;
                }
                finder.setPosition(i);
                const bool edge = expected.isEmpty() || (i > 0 && wordSpace(s.at(i - 1)));
                if (edge || (finder.isAtBoundary() &&
                             (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity))) {
                    expected.push_back(i);
                }
                if (analysed.isEmpty() || (i > 0 && wordSpace(s.at(i - 1))) ||
                    attributes[i].lineBreak) {
                    analysed.push_back(i);
                }
            }
            QVector<int> starts;
            for (const TextWord &word : block.words()) {
                starts.push_back(word.from());
            }
            // The text engine tailors some scripts' breaks (Hangul, Thai...) beyond what the
            // boundary finder reports; there the words follow the engine's analysis.
            if (analysed != expected) {
                ++tailored;
                QCOMPARE(starts, analysed);
                continue;
            }
            if (starts != expected) {
                qWarning() << "case" << s << "words at" << starts << "expected" << expected;
            }
            QCOMPARE(starts, expected);

            QVector<int> toolkit;
            finder.toStart();
            for (int p = finder.toNextBoundary(); p >= 0; p = finder.toNextBoundary()) {
                toolkit.push_back(p);
            }
            QVector<int> file = one.breaks;
            file.removeAll(0);
            agree += (toolkit == file);
        }
        qInfo("Line breaks: the toolkit agrees with the file on %d of %d cases (%d with a mark "
              "on white space not compared; %d where the engine tailors the finder's breaks)",
              agree, int(cases.size()) - attached, attached, tailored);
    }

    void graphemePieces() {
        const auto cases = readCases(kFolder + QStringLiteral("GraphemeBreakTest.txt"));
        QVERIFY2(cases.size() > 100, "GraphemeBreakTest.txt of the unicode-data package");
        int agree = 0;
        for (const BreakCase &one : cases) {
            const QString s = QStringLiteral("x") + one.text; // never white space first
            const TextBlock block(textfixture::font(), s, 0, 0, uint16(s.size()), 0, style::Color(),
                                  0);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
            const auto &words = block.words();
            for (int i = 1; i < words.size(); ++i) {
                if (words.at(i - 1).f_width() < 0) { // a piece of a broken word ends here
                    finder.setPosition(words.at(i).from());
                    QVERIFY2(finder.isAtBoundary(), qPrintable(s));
                }
            }
            QTextBoundaryFinder own(QTextBoundaryFinder::Grapheme, one.text);
            QVector<int> toolkit;
            for (int p = own.toNextBoundary(); p >= 0; p = own.toNextBoundary()) {
                toolkit.push_back(p);
            }
            QVector<int> file = one.breaks;
            file.removeAll(0);
            agree += (toolkit == file);
        }
        qInfo("Grapheme breaks: the toolkit agrees with the file on %d of %d cases", agree,
              int(cases.size()));
    }
};

QTEST_MAIN(UnicodeBreaksTest)
#include "tst_unicodebreaks.moc"
