// The texts of byte sizes, transfer progress and durations: the boundaries of each unit, the
// cut (never rounded) tenth, sizes beyond 32 bits and up to the largest 64-bit value.

#include "lang/mediatexts.h"

#include <QtTest>

#include <limits>

// Feeds byte counts and seconds to the formatting functions and compares the exact text, one run
// per row. formatSizeText() stops at MB, while formatSizeTextEx() goes on to GB, leaves out the
// space and shows a tenth even for bytes. No table or file is set up, so the rows do not depend on
// one another.
class MediaTextsTest : public QObject {
    Q_OBJECT

private slots:
    void sizeText_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // 1048575 / 1024 is 1023.999; the tenth is cut to 9, so the text does not jump to 1024.0
        // KB.
        QTest::newRow("1 MiB - 1") << qint64(1048575) << "1023.9 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1.5 MiB") << qint64(1572864) << "1.5 MB";
        QTest::newRow("2 GiB - 1") << qint64(2147483647) << "2047.9 MB";
        // One past the largest signed 32-bit value. The unit stays MB, since this function has no
        // larger one.
        QTest::newRow("2 GiB") << qint64(2147483648LL) << "2048.0 MB";
        QTest::newRow("5 GiB") << qint64(5368709120LL) << "5120.0 MB";
        // 2^63 - 1 bytes are just under 2^43 MB, which is 8796093022208, and the cut gives .9
        // below it.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8796093022207.9 MB";
    }
    void sizeText() {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(formatSizeText(size), text);
    }

    void sizeTextEx_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0.0B";
        QTest::newRow("1000") << qint64(1000) << "1000.0B";
        QTest::newRow("1023") << qint64(1023) << "1023.0B";
        QTest::newRow("1024") << qint64(1024) << "1.0KB";
        QTest::newRow("10239") << qint64(10239) << "9.9KB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.0MB";
        // The leading qint64 makes the whole product 64-bit; as int it would overflow.
        QTest::newRow("5 TiB") << qint64(5) * 1024 * 1024 * 1024 * 1024 << "5120.0GB";
        // size × 10 would overflow: the first unit step comes before the multiplication.
        QTest::newRow("2^60") << (qint64(1) << 60) << "1073741824.0GB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8589934591.9GB";
    }
    void sizeTextEx() {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(formatSizeTextEx(size), text);
    }

    void downloadText_data() {
        QTest::addColumn<qint64>("ready");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        // The ready amount is held between 0 and the total: -5 becomes 0 here, and 150 of 100
        // becomes 100 below.
        QTest::newRow("negative ready") << qint64(-5) << qint64(100) << "0 / 100 B";
        QTest::newRow("ready above total") << qint64(150) << qint64(100) << "100 / 100 B";
        QTest::newRow("KB, no decimal") << qint64(1500) << qint64(2048) << "1 / 2 KB";
        // The total picks the unit for both numbers. 524288 bytes alone would be 512 KB, but next
        // to 2 MB they read 0.5.
        QTest::newRow("MB") << qint64(524288) << qint64(2097152) << "0.5 / 2.0 MB";
        QTest::newRow("cut, not rounded") << qint64(1048575) << qint64(1048576) << "0.9 / 1.0 MB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                                 << std::numeric_limits<qint64>::max()
                                 << "8796093022207.9 / 8796093022207.9 MB";
    }
    void downloadText() {
        QFETCH(qint64, ready);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(formatDownloadText(ready, total), text);
    }

    void durationText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("7") << qint64(7) << "00:07";
        QTest::newRow("65") << qint64(65) << "01:05";
        QTest::newRow("600") << qint64(600) << "10:00";
        QTest::newRow("3599") << qint64(3599) << "59:59";
        QTest::newRow("3600") << qint64(3600) << "1:00:00";
        // 3725 is 3600 + 2 * 60 + 5. Minutes and seconds have two digits, hours as many as they
        // need, and below one hour no hour is shown.
        QTest::newRow("3725") << qint64(3725) << "1:02:05";
        QTest::newRow("36000") << qint64(36000) << "10:00:00";
    }
    void durationText() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatDurationText(seconds), text);
    }

    void durationAndSizeText() {
        QCOMPARE(formatDurationAndSizeText(3725, 1572864), QString("1:02:05, 1.5 MB"));
    }
};

// No application object is made, so the functions under test have to work without one.
QTEST_APPLESS_MAIN(MediaTextsTest)

#include "tst_mediatexts.moc"
