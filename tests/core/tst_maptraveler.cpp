// The ordered walk over a map: key order, the stop at the first visitor that says done, and
// what it reports.

#include "core/QMapTraveler.h"

#include <QtTest/QtTest>

class TestMapTraveler : public QObject {
    Q_OBJECT

private slots:
    void walk_data() {
        QTest::addColumn<int>("stopAt"); // the key whose visit returns true; -1 none
        QTest::addColumn<QList<int>>("visited");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("every entry") << -1 << QList<int>{1, 3, 7, 20} << false;
        QTest::newRow("first entry") << 1 << QList<int>{1} << true;
        QTest::newRow("middle entry") << 7 << QList<int>{1, 3, 7} << true;
        QTest::newRow("last entry") << 20 << QList<int>{1, 3, 7, 20} << true;
    }
    void walk() {
        QFETCH(int, stopAt);
        QFETCH(QList<int>, visited);
        QFETCH(bool, stopped);
        // Inserted out of order: the walk follows the keys.
        QMap<int, QString> map{{20, "t"}, {3, "c"}, {1, "a"}, {7, "g"}};
        QList<int> seen;
        const bool result = Utils::QMapTraveler(map, [&](const int &key, QString &value) {
            seen << key;
            value += QLatin1Char('!');
            return key == stopAt;
        });
        QCOMPARE(result, stopped);
        QCOMPARE(seen, visited);
        // The visitor changed the values it saw, in place.
        for (int key : visited) QVERIFY(map.value(key).endsWith(QLatin1Char('!')));
        QCOMPARE(map.size(), 4);
    }

    void emptyMap() {
        QMap<quint64, int> map;
        bool called = false;
        QVERIFY(!Utils::QMapTraveler(map, [&](const quint64 &, int &) { return called = true; }));
        QVERIFY(!called);
    }
};

QTEST_APPLESS_MAIN(TestMapTraveler)
#include "tst_maptraveler.moc"
