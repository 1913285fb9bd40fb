/*
 * Checks how text is turned into a pinyin search key and the table of readings behind it. The
 * tests go from whole strings through name2py, to chosen characters with several readings, to a
 * scan of every code unit from 0x4E00 to 0x9FA5. They share no state and can run in any order.
 */
#include "session/registry/Pinyin.h"

#include <QtTest/QtTest>

class TestPinyin : public QObject {
    Q_OBJECT

private slots:
    void name2py_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("printable ASCII kept, case too") << "Ab9!~|"
                                                        << "Ab9!~|";
        QTest::newRow("blank and controls dropped") << " a b\tc\n"
                                                    << "abc";
        QTest::newRow("full stop U+3002 kept")
            << QString::fromUtf8("a\u3002") << QString::fromUtf8("a\u3002");
        QTest::newRow("other table punctuation kept")
            << QString::fromUtf8("\u300A\uFF01\u2014\u3009")
            << QString::fromUtf8("\u300A\uFF01\u2014\u3009");
        // Unlike the punctuation in the rows above, the wide space is dropped just as the ASCII
        // blank is.
        QTest::newRow("ideographic space U+3000 dropped") << QString::fromUtf8("a\u3000b") << "ab";
        QTest::newRow("name") << QString::fromUtf8("张三") << "zhangsan";
        QTest::newRow("tones differ only: one reading") << QString::fromUtf8("中") << "zhong";
        // The readings are joined without a separator, so typing any one of them, such as "hang",
        // is found inside the key.
        QTest::newRow("several readings, all of them") << QString::fromUtf8("行") << "xinghangheng";
        QTest::newRow("u with diaeresis typed as v") << QString::fromUtf8("女") << "nvru";
        // This character lies inside the range but has an empty reading, unlike the rows below
        // whose characters are outside it.
        QTest::newRow("no reading in the data adds nothing") << QString::fromUtf8("a\u5159") << "a";
        QTest::newRow("kana, hangul, full-width letters, accents dropped")
            << QString::fromUtf8("か한Ａé") << "";
        // The second character needs a surrogate pair in UTF-16; neither half may be taken for a
        // character of the range.
        QTest::newRow("outside the range: extension A and B")
            << QString::fromUtf8("\u3400\U00020000") << "";
        // Covers the first unit, the last one and the one just past it, which adds nothing. The
        // last unit's reading is taken from the table, so this row checks the border, not the
        // reading.
        QTest::newRow("edges of the range")
            << QString::fromUtf8("\u4E00\u9FA5\u9FA6")
            << "yi" + Pinyin::Hanz2Piny::toPinyinFromUnicode(0x9FA5).join("");
    }
    void name2py() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(Pinyin::name2py(text), key);
    }

    // Readings checked against the standard dictionaries' readings of characters with more
    // than one: the common one first, each given once, all plain lower-case ASCII.
    void severalReadings_data() {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("expected"); // first = the common reading
        QTest::newRow("hang/xing") << QString::fromUtf8("行") << QStringList{"xing", "hang"};
        QTest::newRow("zhang/chang") << QString::fromUtf8("长") << QStringList{"zhang", "chang"};
        QTest::newRow("le/yue") << QString::fromUtf8("乐") << QStringList{"le", "yue"};
        QTest::newRow("zhong/chong") << QString::fromUtf8("重") << QStringList{"zhong", "chong"};
        QTest::newRow("lv/lu") << QString::fromUtf8("绿") << QStringList{"lv", "lu"};
        QTest::newRow("dan/shan") << QString::fromUtf8("单") << QStringList{"dan", "shan"};
    }
    void severalReadings() {
        QFETCH(QString, character);
        QFETCH(QStringList, expected);
        // One UTF-16 unit is enough because none of the test characters needs a surrogate pair.
        const QStringList readings =
            Pinyin::Hanz2Piny::toPinyinFromUnicode(character.at(0).unicode());
        // The first reading must match exactly, while the others only have to be present, so
        // further readings are allowed: "heng" is not listed for the first row.
        QCOMPARE(readings.value(0), expected.first());
        for (const QString &r : expected)
            QVERIFY2(readings.contains(r), qPrintable(readings.join(',')));
        // A set drops duplicates, so equal sizes mean that each reading is given once.
        QCOMPARE(QSet<QString>(readings.begin(), readings.end()).size(), readings.size());
    }

    void wholeRange() {
        const auto &engine = Pinyin::engine();
        QVERIFY(!engine.isHanziUnicode(0x4DFF));
        QVERIFY(!engine.isHanziUnicode(0x9FA6));
        // Outside the range the list is empty; inside it is never empty, and a character without a
        // reading gives a list holding one empty string. The loop below counts on that difference.
        QVERIFY(engine.toPinyinFromUnicode(0x3400).isEmpty());
        int withoutReading = 0;
        const QRegularExpression plain("^[a-z]+$");
        for (int unit = 0x4E00; unit <= 0x9FA5; ++unit) {
            QVERIFY(engine.isHanziUnicode(unit));
            const QStringList readings = engine.toPinyinFromUnicode(unit);
            QVERIFY(!readings.isEmpty());
            if (readings == QStringList{QString()}) {
                ++withoutReading;
                continue;
            }
            // The empty start value cannot equal a real reading, since the pattern demands at
            // least one letter.
            QString previous;
            for (const QString &r : readings) {
                QVERIFY2(plain.match(r).hasMatch(), qPrintable(QString::number(unit, 16)));
                QVERIFY(r != previous);
                previous = r;
            }
            // The byte-string form of an entry must fit its 30-byte working copy.
            QVERIFY(readings.join('|').size() <= 29);
        }
        // Unihan leaves only a handful of the range without a Mandarin reading.
        QVERIFY2(withoutReading < 20, qPrintable(QString::number(withoutReading)));
    }
};

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
