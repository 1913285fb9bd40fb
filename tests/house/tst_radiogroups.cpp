// Radio button groups are found by name across the whole application: a second user of the
// emoji panel's tab group would check the panel's tabs out. The name appears once, in the
// panel.

#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QtTest>

class RadioGroupsTest : public QObject {
    Q_OBJECT

private slots:
    void emojiGroupIsThePanels() {
        const QString root = TestSupport::sourceDir();
        QVERIFY(!root.isEmpty());
        const QStringList layers =
            QString::fromLatin1(TESSALY_LAYER_LIST).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QVERIFY(layers.contains(QStringLiteral("chat")));
        QStringList uses;
        QSet<QString> seen;
        for (const QString &layer : layers) {
            QDirIterator it(root + QLatin1Char('/') + layer,
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (seen.contains(path)) continue;
                seen.insert(path);
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                const int count = file.readAll().count("\"emoji_group\"");
                for (int i = 0; i < count; ++i) uses << QDir(root).relativeFilePath(path);
            }
        }
        QCOMPARE(uses, QStringList{QStringLiteral("chat/EmojiPan.cpp")});
    }
};

QTEST_GUILESS_MAIN(RadioGroupsTest)
#include "tst_radiogroups.moc"
