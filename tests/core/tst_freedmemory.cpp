#include "core/freedmemory.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

std::atomic<int> gReleases{0};
void countRelease() { ++gReleases; }

} // namespace

class TestFreedMemory : public QObject {
    Q_OBJECT

    int previousDelay = 0;

private slots:
    void init() {
        gReleases = 0;
        FreedMemory::setReleaser(&countRelease);
        previousDelay = FreedMemory::setReleaseDelay(300);
    }
    void cleanup() {
        FreedMemory::setReleaser(nullptr);
        FreedMemory::setReleaseDelay(previousDelay);
    }

    // Requests from the application's thread and from a worker come to one release, made
    // on the application's thread; a request after it makes another.
    void requestsComeToOneRelease() {
        FreedMemory::releaseSoon();
        FreedMemory::releaseSoon();
        std::unique_ptr<QThread> worker(QThread::create([] { FreedMemory::releaseSoon(); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QCOMPARE(gReleases.load(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(gReleases.load(), 1, 10000);
        QTest::qWait(1000);
        QCOMPARE(gReleases.load(), 1);
        FreedMemory::releaseSoon();
        QTRY_COMPARE_WITH_TIMEOUT(gReleases.load(), 2, 10000);
    }
};

QTEST_GUILESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
