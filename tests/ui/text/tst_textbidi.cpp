// Bidirectional levels of a paragraph: the corners the pass defines for itself, and Unicode's
// own conformance files where the pass claims to follow the standard.

#include "ui/text/textbidi.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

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
        result.push_back(classNames().value(name, QChar::DirON));
    }
    return result;
}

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
    if (expected.size() != levels.size()) {
        return false;
    }
    for (int k = 0; k < expected.size(); ++k) {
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

QSet<uint> bracketCodes() {
    QSet<uint> result;
    QFile file(QStringLiteral("/usr/share/unicode/BidiBrackets.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).section(QLatin1Char('#'), 0, 0);
        const QString code = line.section(QLatin1Char(';'), 0, 0).trimmed();
        if (!code.isEmpty()) {
            result.insert(code.toUInt(nullptr, 16));
        }
    }
    return result;
}

} // namespace

class TextBidiTest : public QObject {
    Q_OBJECT

private slots:
    void levels_data() {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<bool>("hasBidi");
        QTest::newRow("latin, space, hebrew, full stop")
            << "L L L WS R R R R CS" << false << "0 0 0 0 1 1 1 1 0" << true;
        QTest::newRow("latin in a right-to-left paragraph")
            << "L L L WS R R" << true << "2 2 2 1 1 1" << true;
        QTest::newRow("digits after an arabic letter are arabic")
            << "AL WS EN EN EN" << false << "1 1 2 2 2" << true;
        QTest::newRow("emoji between hebrew words") << "R R CS R R" << false << "1 1 1 1 1" << true;
        QTest::newRow("emoji between numbers in an arabic run")
            << "AL AN CS AN" << false << "1 2 2 2" << true;
        QTest::newRow("rle inside latin")
            << "L L RLE L L PDF L L" << false << "0 0 1 2 2 1 0 0" << true;
        QTest::newRow("pdf with nothing to pop") << "L PDF L" << false << "0 0 0" << false;
        QTest::newRow("bn after a closed run") << "R R BN L L" << false << "1 1 1 0 0" << true;
        QTest::newRow("trailing bn stops at the paragraph's end")
            << "L R BN BN" << false << "0 1 1 1" << true;
        QTest::newRow("isolates inert") << "L LRI L PDI L" << false << "0 0 0 0 0" << false;
        QTest::newRow("isolates inert rtl") << "R RLI R PDI" << true << "1 1 1 1" << true;
        QTest::newRow("left to right only") << "L WS EN ON" << false << "0 0 0 0" << false;
        QTest::newRow("latin letter between right-to-left runs")
            << "R WS L R" << false << "1 0 0 1" << true;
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
        QVector<QChar::Direction> classes;
        for (int i = 0; i < 35; ++i) {
            classes << QChar::DirRLE << QChar::DirLRE;
        }
        classes << QChar::DirL;
        QVector<uchar> levels(classes.size(), 0);
        QVERIFY(textBidiLevels(classes.constData(), classes.size(), false, levels.data()));
        QCOMPARE(int(levels.back()), 60);
        QCOMPARE(int(*std::max_element(levels.begin(), levels.end())), 60);

        // Ten PDFs after it pop ten of the sixty open embeddings.
        for (int i = 0; i < 10; ++i) {
            classes << QChar::DirPDF;
        }
        classes << QChar::DirL;
        levels.fill(0, classes.size());
        textBidiLevels(classes.constData(), classes.size(), false, levels.data());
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
            QVector<uchar> levels(length + 4, 0xEE);
            textBidiLevels(classes.constData(), length, random.bounded(2), levels.data());
            for (int k = length; k < length + 4; ++k) {
                QCOMPARE(int(levels[k]), 0xEE);
            }
            for (int k = 0; k < length; ++k) {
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
            if (direction != 0 && direction != 1) {
                continue;
            }
            QVector<QChar::Direction> classes;
            bool inSubset = true;
            for (const QString &code : fields[0].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const uint c = code.toUInt(nullptr, 16);
                if (c > 0xFFFF) {
                    inSubset = false;
                    classes.clear();
                    break;
                }
                const auto cls = QChar::direction(c);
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
                    failures << line;
                }
            } else {
                ++others;
                otherDisagreements += same ? 0 : 1;
            }
        }
        qInfo("BidiCharacterTest: %d subset lines; %d of %d other lines differ", subset,
              otherDisagreements, others);
        QVERIFY(subset > 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    }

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

QTEST_GUILESS_MAIN(TextBidiTest)
#include "tst_textbidi.moc"
