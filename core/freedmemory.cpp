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

// Long enough for the answer's handlers, and the objects they delete later, to be done.
constexpr int kReleaseDelayMs = 1000;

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
        timer->setInterval(kReleaseDelayMs);
        QObject::connect(timer, &QTimer::timeout, &releaseNow);
    }
    timer->start();
}

} // namespace

void releaseSoon() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, &armRelease, Qt::AutoConnection);
}

Releaser setReleaser(Releaser releaser) { return gReleaser.exchange(releaser); }

} // namespace FreedMemory
