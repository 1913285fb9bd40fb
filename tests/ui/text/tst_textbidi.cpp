// Bidirectional levels of a paragraph: the corners the pass defines for itself, and Unicode's
// own conformance files where the pass claims to follow the standard.

#include "ui/text/textbidi.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The table is a function-local static, built on the first call and shared afterwards. It serves
// as a parser for the test rows and for BidiTest.txt, and its values are also the list that
// staysInsideTheParagraph draws from, so an entry added here widens that test too.
const QHash<QString, QChar::Direction> &classNames() {
    static const QHash<QString, QChar::Direction> names = {
        {"L", QChar::DirL},     {"R", QChar::DirR},     {"EN", QChar::DirEN},
        {"ES", QChar::DirES},   {"ET", QChar::DirET},   {"AN", QChar::DirAN},
        {"CS", QChar::DirCS},   {"B", QChar::DirB},     {"S", QChar::DirS},
        {"WS", QChar::DirWS},   {"ON", QChar::DirON},   {"LRE", QChar::DirLRE},
        {"LRO", QChar::DirLRO}, {"AL", QChar::DirAL},   {"RLE", QChar::DirRLE},
        {"RLO", QChar::DirRLO}, {"PDF", QChar::DirPDF}, {"NSM", QChar::DirNSM},
        {"BN", QChar::DirBN},   {"LRI", QChar::DirLRI}, {"RLI", QChar::DirRLI},
        {"FSI", QChar::DirFSI}, {"PDI", QChar::DirPDI},
    };
    return names;
}

QVector<QChar::Direction> parseClasses(const QString &text) {
    QVector<QChar::Direction> result;
    for (const QString &name : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // An unknown name becomes ON instead of failing, so a misspelt class in a test row
        // silently tests another paragraph. ON also belongs to kOracleClasses, so such a case
        // would still count as part of the subset.
        result.push_back(classNames().value(name, QChar::DirON));
    }
    return result;
}

// Runs the pass on a buffer of exactly one level per class and joins the result with single
// spaces, such as "0 0 1". The other helpers and the test rows use that same form, so levels can
// be compared as plain strings.
QString levelsOf(const QVector<QChar::Direction> &classes, bool rtl, bool *hasBidi = nullptr) {
    QVector<uchar> levels(classes.size(), 0);
    const bool result = textBidiLevels(classes.constData(), classes.size(), rtl, levels.data());
    if (hasBidi) {
        *hasBidi = result;
    }
    QStringList parts;
    for (uchar level : levels) {
        parts << QString::number(level);
    }
    return parts.join(QLatin1Char(' '));
}

// The file's levels against ours; "x" marks a character the standard removes.
bool sameLevels(const QStringList &expected, const QString &ours) {
    const QStringList levels = ours.split(QLatin1Char(' '));
    // The sizes are compared first because the loop below indexes both lists with the same k.
    if (expected.size() != levels.size()) {
        return false;
    }
    for (int k = 0; k < expected.size(); ++k) {
        // Expected "0 x 1" accepts "0 0 1" and "0 1 1" but not "0 1 2": the pass gives a level to
        // every character, while the file gives none at the "x".
        if (expected[k] != QLatin1String("x") && expected[k] != levels[k]) {
            return false;
        }
    }
    return true;
}

// The subset in which the pass claims the standard's answer: strong letters, whitespace and
// other neutrals, no bracket pair.
const QSet<QChar::Direction> kOracleClasses = {QChar::DirL, QChar::DirR, QChar::DirAL, QChar::DirWS,
                                               QChar::DirON};

// An unreadable file yields an empty set, which would let bracket characters pass as ordinary
// neutrals. The callers therefore check that the set is not empty before they use it.
QSet<uint> bracketCodes() {
    QSet<uint> result;
    QFile file(QStringLiteral("/usr/share/unicode/BidiBrackets.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    while (!file.atEnd()) {
        // The comment is cut off before the fields are split, so a pure comment line ends as an
        // empty code and is skipped. From a line that starts "0028; 0029", only the first field is
        // kept, read as hexadecimal 0x28.
        const QString line = QString::fromLatin1(file.readLine()).section(QLatin1Char('#'), 0, 0);
        const QString code = line.section(QLatin1Char(';'), 0, 0).trimmed();
        if (!code.isEmpty()) {
            result.insert(code.toUInt(nullptr, 16));
        }
    }
    return result;
}

// Printable BMP characters of the given classes assigned by the given Unicode version,
// brackets left out.
QVector<ushort> characterPool(const QSet<QChar::Direction> &classes, const QSet<uint> &brackets,
                              QChar::UnicodeVersion assignedBy) {
    QVector<ushort> result;
    // Staying below 0x10000 keeps each character in one UTF-16 unit, so one QChar, one class and
    // one level always correspond.
    for (uint c = 0x20; c < 0x10000; ++c) {
        const QChar ch(c);
        const auto category = ch.category();
        // The version test alone would admit unassigned code points, since their version,
        // Unicode_Unassigned, is the lowest value; the category test drops them. Controls must
        // stay out because a newline inside a paragraph would become two input lines for fribidi,
        // and a lone surrogate cannot be encoded as UTF-8.
        if (ch.unicodeVersion() > assignedBy || category == QChar::Other_NotAssigned ||
            category == QChar::Other_Surrogate || category == QChar::Other_PrivateUse ||
            category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || brackets.contains(c) ||
            !classes.contains(ch.direction())) {
            continue;
        }
        result.push_back(ushort(c));
    }
    return result;
}

// The Unicode version of the program's tables: characters assigned later are left-to-right
// letters to it (the default of unassigned code points), which is no disagreement of ours.
QChar::UnicodeVersion fribidiUnicodeVersion(const QString &program) {
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    // False covers both a program that did not start and one that took longer than ten seconds.
    // Either way the answer is the same as for an unknown version.
    if (!process.waitForFinished(10000)) {
        return QChar::Unicode_Unassigned;
    }
    const auto match =
        QRegularExpression(QStringLiteral("Unicode Character Database version (\\d+\\.\\d+)"))
            .match(QString::fromLatin1(process.readAllStandardOutput()));
    // Only the first two numbers of the version are captured, so "12.1.0" is looked up as "12.1".
    // A version missing from this table gives Unicode_Unassigned, which makes agreesWithFribidi
    // fail rather than compare against the wrong character set; a newer program needs a new entry
    // here.
    static const QHash<QString, QChar::UnicodeVersion> versions = {
        {"6.3", QChar::Unicode_6_3},   {"7.0", QChar::Unicode_7_0},   {"8.0", QChar::Unicode_8_0},
        {"9.0", QChar::Unicode_9_0},   {"10.0", QChar::Unicode_10_0}, {"11.0", QChar::Unicode_11_0},
        {"12.0", QChar::Unicode_12_0}, {"12.1", QChar::Unicode_12_1}, {"13.0", QChar::Unicode_13_0},
    };
    return versions.value(match.captured(1), QChar::Unicode_Unassigned);
}

// Levels by the fribidi program for each line, with the given base; empty when it cannot run.
QStringList fribidiLevels(const QString &program, const QStringList &lines, bool rtl) {
    QProcess process;
    // The options reduce the output to one line of levels per input line. A visual string, a
    // wrapped line or padding would upset the pairing by line number that compareWithFribidi
    // relies on.
    process.start(program, {rtl ? QStringLiteral("--rtl") : QStringLiteral("--ltr"),
                            QStringLiteral("--levels"), QStringLiteral("--novisual"),
                            QStringLiteral("--nobreak"), QStringLiteral("--nopad")});
    if (!process.waitForStarted(10000)) {
        return {};
    }
    process.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    // The program reads until the end of its input, so the channel must be closed before the wait
    // below; otherwise it would keep waiting for more lines until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    QStringList result;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // Runs of spaces are collapsed and the ends trimmed, which gives the form levelsOf
        // produces.
        result << QString::fromLatin1(line).simplified();
    }
    // Splitting after the final newline leaves an empty last element, which would make the count
    // one too high. Only trailing blanks are removed: one in the middle stays, so the later lines
    // keep their positions.
    while (!result.isEmpty() && result.back().isEmpty()) {
        result.pop_back();
    }
    return result;
}

// The base direction is stored with the text because both sides must be given the same one; it is
// never derived from the characters.
struct RandomParagraph {
    QString text;
    bool rtl = false;
};

// Seeded random paragraphs of 1 to 24 characters: each character first picks a class, then a
// character of that class, so short paragraphs still mix directions.
QVector<RandomParagraph> randomParagraphs(quint32 seed, int count,
                                          const QVector<QVector<ushort>> &byClass) {
    // The same seed and the same pools give the same paragraphs, so a reported difference can be
    // reproduced. Changing the order or number of draws below changes every later paragraph.
    QRandomGenerator random(seed);
    QVector<RandomParagraph> result(count);
    for (auto &paragraph : result) {
        paragraph.rtl = random.bounded(2) == 1;
        const int length = 1 + random.bounded(24);
        for (int k = 0; k < length; ++k) {
            // The pool is drawn without regard to its size, so a class with few characters appears
            // as often as one with thousands. Each pool must hold at least one character, since
            // the index is drawn from below its size.
            const auto &pool = byClass[random.bounded(byClass.size())];
            paragraph.text += QChar(pool[random.bounded(pool.size())]);
        }
    }
    return result;
}

// Our levels against fribidi's for each paragraph; returns the paragraphs that differ.
QStringList compareWithFribidi(const QString &program, const QVector<RandomParagraph> &paragraphs,
                               bool *ran) {
    QStringList differences;
    *ran = true;
    // The base direction is a switch of the whole fribidi run, so the paragraphs are divided by
    // base and each group is sent in one process instead of one process per paragraph.
    for (const bool rtl : {false, true}) {
        QStringList lines;
        QVector<int> indices;
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (paragraphs[i].rtl == rtl) {
                lines << paragraphs[i].text;
                indices << i;
            }
        }
        const QStringList theirs = fribidiLevels(program, lines, rtl);
        // Results are matched purely by position, so a missing or extra line would shift all that
        // follow. A failed run returns an empty list and ends here as well; the caller must read
        // ran before trusting an empty list of differences.
        if (theirs.size() != lines.size()) {
            *ran = false;
            return differences;
        }
        for (int k = 0; k < lines.size(); ++k) {
            QVector<QChar::Direction> classes;
            QStringList codes;
            for (const QChar ch : lines[k]) {
                // The classes come from Qt's character tables while fribidi uses its own, which is
                // why characterPool limits the characters to those both know.
                classes << ch.direction();
                codes << QString::number(ch.unicode(), 16).toUpper();
            }
            const QString ours = levelsOf(classes, rtl);
            if (ours != theirs[k]) {
                differences << QStringLiteral("%1 (%2): fribidi %3 / ours %4")
                                   .arg(codes.join(' '), rtl ? "rtl" : "ltr", theirs[k], ours);
            }
        }
    }
    return differences;
}

} // namespace

// Each private slot is one test run by Qt Test, except levels_data, which supplies the rows for
// levels. The conformance tests share one scheme: a disagreement inside kOracleClasses fails, one
// outside it is only counted.
class TextBidiTest : public QObject {
    Q_OBJECT

private slots:
    void levels_data() {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<bool>("hasBidi");
        // The final separator has no right-to-left text after it, so it falls back to the base
        // level 0 instead of joining the Hebrew run. In all these rows hasBidi is true exactly
        // when some level is not zero.
        QTest::newRow("latin, space, hebrew, full stop")
            << "L L L WS R R R R CS" << false << "0 0 0 0 1 1 1 1 0" << true;
        // With base level 1, left-to-right letters rise to the next even level, 2, while the space
        // between the two directions takes the base level.
        QTest::newRow("latin in a right-to-left paragraph")
            << "L L L WS R R" << true << "2 2 2 1 1 1" << true;
        QTest::newRow("digits after an arabic letter are arabic")
            << "AL WS EN EN EN" << false << "1 1 2 2 2" << true;
        QTest::newRow("emoji between hebrew words") << "R R CS R R" << false << "1 1 1 1 1" << true;
        QTest::newRow("emoji between numbers in an arabic run")
            << "AL AN CS AN" << false << "1 2 2 2" << true;
        // The explicit codes keep their places in the result and report the level they open: RLE
        // and PDF show 1, and the Latin letters between them rise to 2.
        QTest::newRow("rle inside latin")
            << "L L RLE L L PDF L L" << false << "0 0 1 2 2 1 0 0" << true;
        // An unmatched PDF leaves the level at 0 and does not by itself make the paragraph
        // bidirectional.
        QTest::newRow("pdf with nothing to pop") << "L PDF L" << false << "0 0 0" << false;
        QTest::newRow("bn after a closed run") << "R R BN L L" << false << "1 1 1 0 0" << true;
        QTest::newRow("trailing bn stops at the paragraph's end")
            << "L R BN BN" << false << "0 1 1 1" << true;
        // Isolate codes open no level here: the enclosed letter stays at the level of its
        // surroundings, in this row and the next.
        QTest::newRow("isolates inert") << "L LRI L PDI L" << false << "0 0 0 0 0" << false;
        QTest::newRow("isolates inert rtl") << "R RLI R PDI" << true << "1 1 1 1" << true;
        QTest::newRow("left to right only") << "L WS EN ON" << false << "0 0 0 0" << false;
        QTest::newRow("latin letter between right-to-left runs")
            << "R WS L R" << false << "1 0 0 1" << true;
        // The override makes the enclosed R behave as left-to-right, so it takes level 2, the next
        // even level above base 1, and not 3.
        QTest::newRow("lro inside rtl") << "R LRO R PDF R" << true << "1 2 2 2 1" << true;
    }
    void levels() {
        QFETCH(QString, classes);
        QFETCH(bool, rtl);
        QFETCH(QString, levels);
        QFETCH(bool, hasBidi);
        bool result = false;
        QCOMPARE(levelsOf(parseClasses(classes), rtl, &result), levels);
        QCOMPARE(result, hasBidi);
    }

    // Embeddings that would open level 61 or deeper are ignored, and their PDFs pop the
    // enclosing levels instead.
    void deepNesting() {
        // RLE goes to the next odd level and LRE to the next even one, so alternating them climbs
        // one level at a time. Of these seventy codes the first sixty open levels 1 to 60 and the
        // last ten are ignored.
        QVector<QChar::Direction> classes;
        for (int i = 0; i < 35; ++i) {
            classes << QChar::DirRLE << QChar::DirLRE;
        }
        classes << QChar::DirL;
        QVector<uchar> levels(classes.size(), 0);
        QVERIFY(textBidiLevels(classes.constData(), classes.size(), false, levels.data()));
        QCOMPARE(int(levels.back()), 60);
        // The maximum is checked as well, so that an ignored code cannot report a deeper level
        // than the letter does.
        QCOMPARE(int(*std::max_element(levels.begin(), levels.end())), 60);

        // Ten PDFs after it pop ten of the sixty open embeddings.
        for (int i = 0; i < 10; ++i) {
            classes << QChar::DirPDF;
        }
        classes << QChar::DirL;
        // Here fill also resizes the buffer to the lengthened paragraph, which the pass needs
        // before it writes one level per class.
        levels.fill(0, classes.size());
        textBidiLevels(classes.constData(), classes.size(), false, levels.data());
        // 60 - 10 = 50, an even level, so the L stays on it. If the PDFs were matched with the ten
        // ignored codes instead, the letter would still be at 60.
        QCOMPARE(int(levels.back()), 50);
    }

    // The pass never writes beyond the paragraph, whatever its last classes.
    void staysInsideTheParagraph() {
        QRandomGenerator random(11);
        const auto &names = classNames();
        const QVector<QChar::Direction> all = names.values().toVector();
        for (int round = 0; round < 2000; ++round) {
            const int length = 1 + random.bounded(40);
            QVector<QChar::Direction> classes(length);
            for (auto &c : classes) {
                c = all[random.bounded(all.size())];
            }
            // The four extra bytes act as a guard zone. 0xEE is 238, above any permitted level, so
            // a position inside the paragraph that the pass forgot to write also shows up in the
            // second loop below.
            QVector<uchar> levels(length + 4, 0xEE);
            textBidiLevels(classes.constData(), length, random.bounded(2), levels.data());
            for (int k = length; k < length + 4; ++k) {
                QCOMPARE(int(levels[k]), 0xEE);
            }
            for (int k = 0; k < length; ++k) {
                // The deepest embedding is 60, and a right-to-left letter inside it rises one
                // more, to 61.
                QVERIFY(levels[k] <= 61);
            }
        }
    }

    // Unicode's conformance lines of the subset, with an explicit direction, give the file's
    // levels; the other lines run too and their disagreements are only counted.
    void bidiCharacterTest() {
        QFile file(QStringLiteral("/usr/share/unicode/BidiCharacterTest.txt"));
        QVERIFY2(file.open(QIODevice::ReadOnly), "unicode-data is needed");
        const QSet<uint> brackets = bracketCodes();
        QVERIFY(!brackets.isEmpty());
        int subset = 0, others = 0, otherDisagreements = 0;
        QStringList failures;
        while (!file.atEnd()) {
            const QString line = QString::fromLatin1(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
                continue;
            }
            const QStringList fields = line.split(QLatin1Char(';'));
            if (fields.size() < 4) {
                continue;
            }
            const int direction = fields[1].toInt();
            // Only the values 0 (left-to-right) and 1 (right-to-left) name a base that can be
            // passed to textBidiLevels; lines with another value are skipped.
            if (direction != 0 && direction != 1) {
                continue;
            }
            QVector<QChar::Direction> classes;
            bool inSubset = true;
            for (const QString &code : fields[0].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const uint c = code.toUInt(nullptr, 16);
                // A code beyond the BMP drops the whole line: clearing the classes makes the check
                // after the loop skip it, so it enters neither count.
                if (c > 0xFFFF) {
                    inSubset = false;
                    classes.clear();
                    break;
                }
                const auto cls = QChar::direction(c);
                // One character outside the subset, or one bracket, is enough to move the line to
                // the group that is only counted.
                inSubset = inSubset && kOracleClasses.contains(cls) && !brackets.contains(c);
                classes.push_back(cls);
            }
            if (classes.isEmpty()) {
                continue;
            }
            const QStringList expected = fields[3].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const bool same = sameLevels(expected, levelsOf(classes, direction == 1));
            if (inSubset) {
                ++subset;
                if (!same) {
                    // Failures are collected instead of stopping at the first, so the summary
                    // below is printed in any case and the message can show up to five lines.
                    failures << line;
                }
            } else {
                ++others;
                otherDisagreements += same ? 0 : 1;
            }
        }
        qInfo("BidiCharacterTest: %d subset lines; %d of %d other lines differ", subset,
              otherDisagreements, others);
        // Without this check, a file whose format no longer matched the parsing would yield no
        // cases and the test would pass without comparing anything.
        QVERIFY(subset > 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    }

    // GNU FriBidi as an independent reference: inside the subset every level agrees; outside
    // it (numbers, separators, marks, explicit codes, where the pass keeps its own rules) the
    // differences are only counted.
    void agreesWithFribidi() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("fribidi"));
        if (program.isEmpty()) {
            QSKIP("fribidi (libfribidi-bin) is not installed");
        }
        const QSet<uint> brackets = bracketCodes();
        QVERIFY(!brackets.isEmpty());
        const auto version = fribidiUnicodeVersion(program);
        QVERIFY2(version != QChar::Unicode_Unassigned, "fribidi names no known Unicode version");
        QVector<QVector<ushort>> subset;
        // Each class gets its own pool, so randomParagraphs picks each of the five with equal
        // chance; in one common pool the left-to-right letters would crowd out the others.
        for (const auto cls : kOracleClasses) {
            subset << characterPool({cls}, brackets, version);
            QVERIFY(!subset.back().isEmpty());
        }
        bool ran = false;
        const QStringList failures =
            compareWithFribidi(program, randomParagraphs(20240611, 10000, subset), &ran);
        QVERIFY2(ran, "fribidi did not answer every line");
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 differ, first: %2")
                                                    .arg(failures.size())
                                                    .arg(failures.mid(0, 5).join('\n'))));

        // Every class the program reads from text, brackets included.
        QVector<QVector<ushort>> everything = subset;
        for (const auto cls :
             {QChar::DirEN, QChar::DirES, QChar::DirET, QChar::DirAN, QChar::DirCS, QChar::DirNSM,
              QChar::DirBN, QChar::DirLRE, QChar::DirRLE, QChar::DirPDF, QChar::DirLRO,
              QChar::DirRLO, QChar::DirLRI, QChar::DirRLI, QChar::DirPDI}) {
            everything << characterPool({cls}, {}, version);
        }
        // Only a complete answer is required here. The differences are logged and never fail the
        // test, because these classes include ones for which the pass follows its own rules.
        const QStringList others =
            compareWithFribidi(program, randomParagraphs(7, 2000, everything), &ran);
        QVERIFY2(ran, "fribidi did not answer every line");
        qInfo("fribidi: %d of 2000 paragraphs of every class differ", int(others.size()));
    }

    // This file lists classes instead of characters, so Qt's character tables play no part and
    // bracket pairs cannot be told apart from other neutrals. The lines must be read in order,
    // because an "@Levels:" line sets the expected result for all cases up to the next one.
    void bidiTest() {
        QFile file(QStringLiteral("/usr/share/unicode/BidiTest.txt"));
        QVERIFY2(file.open(QIODevice::ReadOnly), "unicode-data is needed");
        QStringList expected;
        int subset = 0, others = 0, otherDisagreements = 0;
        QStringList failures;
        while (!file.atEnd()) {
            const QString line = QString::fromLatin1(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
                continue;
            }
            if (line.startsWith(QLatin1String("@Levels:"))) {
                // The prefix "@Levels:" is eight characters long, and what follows it is the list
                // of levels, in which "x" may appear.
                expected = line.mid(8).split(QRegularExpression(QStringLiteral("\\s+")),
                                             Qt::SkipEmptyParts);
                continue;
            }
            if (line.startsWith(QLatin1Char('@'))) {
                continue;
            }
            const QStringList fields = line.split(QLatin1Char(';'));
            const QVector<QChar::Direction> classes = parseClasses(fields[0]);
            bool inSubset = true;
            for (auto c : classes) {
                inSubset = inSubset && kOracleClasses.contains(c);
            }
            const int bits = fields[1].trimmed().toInt();
            // The second field is a bit set of base directions: 2 stands for left-to-right and 4
            // for right-to-left. A value of 7 runs the line twice and 3 only left-to-right, while
            // 1 alone runs nothing, so the totals count cases and not lines.
            for (const int bit : {2, 4}) {
                if (!(bits & bit)) {
                    continue;
                }
                const QString ours = levelsOf(classes, bit == 4);
                const bool same = sameLevels(expected, ours);
                if (inSubset) {
                    ++subset;
                    if (!same) {
                        failures << QStringLiteral("%1 (%2): %3 / ours %4")
                                        .arg(fields[0], bit == 4 ? "rtl" : "ltr",
                                             expected.join(' '), ours);
                    }
                } else {
                    ++others;
                    otherDisagreements += same ? 0 : 1;
                }
            }
        }
        qInfo("BidiTest: %d subset cases; %d of %d other cases differ", subset, otherDisagreements,
              others);
        QVERIFY(subset > 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    }
};

// The tests need no window system, only a core application. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TextBidiTest)
#include "tst_textbidi.moc"
