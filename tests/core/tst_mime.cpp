#include "core/mimetype.h"
#include "core/texthelpers.h"

#include <QMimeDatabase>
#include <QtTest>

class MimeTest : public QObject {
    Q_OBJECT

private slots:
    void builtInWebP() {
        const MimeType type = mimeTypeForName(QStringLiteral("image/webp"));
        QCOMPARE(type.globPatterns(), QStringList(QStringLiteral("*.webp")));
        QCOMPARE(type.filterString(), QStringLiteral("WebP image (*.webp)"));
    }

    // Every other name, a case variant of the built-in one included, is the database's.
    void databaseTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::newRow("png") << QStringLiteral("image/png") << true;
        QTest::newRow("case variant") << QStringLiteral("Image/WebP") << false;
        QTest::newRow("unknown") << QStringLiteral("application/x-no-such-type") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void databaseTypes() {
        QFETCH(QString, name);
        QFETCH(bool, known);
        const QMimeType expected = QMimeDatabase().mimeTypeForName(name);
        const MimeType type = mimeTypeForName(name);
        QCOMPARE(type.globPatterns(), expected.globPatterns());
        QCOMPARE(type.filterString(), expected.filterString());
        if (known) {
            QVERIFY(type.globPatterns().contains(QStringLiteral("*.png")));
        } else if (!expected.isValid()) {
            QVERIFY(type.globPatterns().isEmpty());
        }
    }

    void csvCell_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("comma") << QStringLiteral("Smith, John")
                               << QStringLiteral("\"Smith, John\"");
        QTest::newRow("quote without comma")
            << QStringLiteral("say \"hi\"") << QStringLiteral("say \"hi\"");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("markers") << QStringLiteral("%1,%2") << QStringLiteral("\"%1,%2\"");
        QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    }
    void csvCell() {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(Orvo::correctCSVString(text), cell);
    }
};

QTEST_GUILESS_MAIN(MimeTest)
#include "tst_mime.moc"
