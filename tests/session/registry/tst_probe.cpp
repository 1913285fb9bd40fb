// The network probe against the system resolver: "localhost" always resolves, a name under
// ".invalid" never does (reserved for that). The retry delays run on an injected timer.

#include "session/registry/NetworkMonitoring.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

class ProbeTest : public QObject {
    Q_OBJECT

private slots:
    void reachableAndNot() {
        NetworkMonitoring probe;
        QVector<int> retries;
        probe.setRetryTimer([&](int ms, std::function<void()>) { retries.append(ms); });
        QSignalSpy spy(&probe, &NetworkMonitoring::internetStateChange);
        QVERIFY(!probe.internetAvailable());

        probe.checkInternet(QStringLiteral("localhost"));
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.takeFirst().at(0).toBool(), true);
        QVERIFY(probe.internetAvailable());
        QVERIFY(retries.isEmpty());

        probe.checkInternet(QStringLiteral("x.invalid"));
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.takeFirst().at(0).toBool(), false);
        QVERIFY(!probe.internetAvailable());
        QCOMPARE(retries, QVector<int>{1000});
    }

    // Failures in a row wait 1, 2, 3, 4, 10, 12, 14, 16, 18, then 60 s; each retry probes the
    // host remembered when it was scheduled; a success starts the delays over.
    void retryDelays() {
        NetworkMonitoring probe;
        QVector<int> delays;
        std::function<void()> pending;
        probe.setRetryTimer([&](int ms, std::function<void()> fire) {
            delays.append(ms / 1000);
            pending = std::move(fire);
        });
        QSignalSpy spy(&probe, &NetworkMonitoring::internetStateChange);
        probe.checkInternet(QStringLiteral("x.invalid"));
        QVERIFY(spy.wait(30000));
        for (int i = 0; i < 11; ++i) {
            QVERIFY(pending);
            auto fire = std::move(pending);
            pending = nullptr;
            fire();
            QVERIFY(spy.wait(30000));
        }
        QCOMPARE(delays, (QVector<int>{1, 2, 3, 4, 10, 12, 14, 16, 18, 60, 60, 60}));

        probe.checkInternet(QStringLiteral("localhost"));
        QVERIFY(spy.wait(30000));
        QVERIFY(probe.internetAvailable());
        QCOMPARE(probe.failureCount(), 0);
        probe.checkInternet(QStringLiteral("x.invalid"));
        QVERIFY(spy.wait(30000));
        QCOMPARE(delays.last(), 1);
    }

    // Only the answer of the latest look-up counts.
    void secondCheckWins() {
        NetworkMonitoring probe;
        probe.setRetryTimer([](int, std::function<void()>) {});
        QSignalSpy spy(&probe, &NetworkMonitoring::internetStateChange);
        probe.checkInternet(QStringLiteral("x.invalid"));
        probe.checkInternet(QStringLiteral("localhost"));
        QVERIFY(spy.wait(30000));
        QTest::qWait(200);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
    }

    // An empty host fails, and its retry probes the installation's probe host.
    void emptyHostRetriesProbeHost() {
        NetworkMonitoring::setProbeHost(QStringLiteral("localhost"));
        NetworkMonitoring probe;
        std::function<void()> pending;
        probe.setRetryTimer([&](int, std::function<void()> fire) { pending = std::move(fire); });
        QSignalSpy spy(&probe, &NetworkMonitoring::internetStateChange);
        probe.checkInternet(QString());
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.takeFirst().at(0).toBool(), false);
        QVERIFY(pending);
        pending();
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(ProbeTest)
#include "tst_probe.moc"
