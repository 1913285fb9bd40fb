// The texts of byte sizes: the boundaries of each unit, the cut (never rounded) tenth, and
// sizes beyond 32 bits.

#include "lang/mediatexts.h"

#include <QtTest>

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
        QTest::newRow("1 MiB - 1") << qint64(1048575) << "1023.9 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1.5 MiB") << qint64(1572864) << "1.5 MB";
        QTest::newRow("2 GiB - 1") << qint64(2147483647) << "2047.9 MB";
        QTest::newRow("2 GiB") << qint64(2147483648LL) << "2048.0 MB";
        QTest::newRow("5 GiB") << qint64(5368709120LL) << "5120.0 MB";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8796093022207.9 MB";
    }
    void sizeText() {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(formatSizeText(size), text);
    }
};

QTEST_APPLESS_MAIN(MediaTextsTest)

#include "tst_mediatexts.moc"
