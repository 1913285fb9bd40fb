// The throttle of passcode tries on a hand-moved clock: the waits after three to eight and
// more failures, at one millisecond short of each wait and at the wait itself.

#include "core/passcodetries.h"
#include "support/fakes/FakeClock.h"

#include <QtTest>

using namespace TestSupport;

class PasscodeTriesTest : public QObject {
    Q_OBJECT

private slots:
    void waitsGrowWithFailures_data() {
        QTest::addColumn<int>("badTries");
        QTest::addColumn<quint64>("elapsed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("none, at once") << 0 << quint64(0) << true;
        QTest::newRow("two, at once") << 2 << quint64(0) << true;
        QTest::newRow("three, 4999") << 3 << quint64(4999) << false;
        QTest::newRow("three, 5000") << 3 << quint64(5000) << true;
        QTest::newRow("four, 9999") << 4 << quint64(9999) << false;
        QTest::newRow("four, 10000") << 4 << quint64(10000) << true;
        QTest::newRow("five, 14999") << 5 << quint64(14999) << false;
        QTest::newRow("seven, 25000") << 7 << quint64(25000) << true;
        QTest::newRow("eight, 29999") << 8 << quint64(29999) << false;
        QTest::newRow("eight, 30000") << 8 << quint64(30000) << true;
        QTest::newRow("fifty, 29999") << 50 << quint64(29999) << false;
        QTest::newRow("fifty, 30000") << 50 << quint64(30000) << true;
    }
    void waitsGrowWithFailures() {
        QFETCH(int, badTries);
        QFETCH(quint64, elapsed);
        QFETCH(bool, allowed);
        const uint64 lastTry = 123456789;
        FakeClock clock(lastTry + elapsed);
        ScopedClock useClock(&clock);
        QCOMPARE(passcodeCanTry(badTries, lastTry), allowed);
    }
};

QTEST_GUILESS_MAIN(PasscodeTriesTest)
#include "tst_passcodetries.moc"
