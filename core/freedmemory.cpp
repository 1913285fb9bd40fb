#include "core/freedmemory.h"

#include "core/logs.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace FreedMemory {
namespace {

// Long enough for the answer's handlers, the objects they delete later and the database's
// compaction of what they wrote to be done.
std::atomic<int> gReleaseDelayMs{3000};

std::atomic<Releaser> gReleaser{nullptr};

void releaseNow() {
    const Releaser releaser = gReleaser.load();
    QElapsedTimer took;
    took.start();
    (releaser ? releaser : &psReleaseFreedMemory)();
    LOG_I(QStringLiteral("freed memory given back to the system (%1 ms)").arg(took.elapsed()));
}

// On the application's thread.
void armRelease() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &releaseNow);
    }
    timer->start(gReleaseDelayMs.load());
}

} // namespace

void releaseSoon() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, &armRelease, Qt::AutoConnection);
}

Releaser setReleaser(Releaser releaser) { return gReleaser.exchange(releaser); }

int setReleaseDelay(int milliseconds) { return gReleaseDelayMs.exchange(milliseconds); }

} // namespace FreedMemory
