#include "storage/localmanager.h"

#include "storage/localstorage.h"

namespace _local_inner {
namespace {

constexpr int kFastMs = 1;
constexpr int kSoonMs = 1000;

} // namespace

Manager::Manager() {
    _mapWriteTimer.setSingleShot(true);
    connect(&_mapWriteTimer, &QTimer::timeout, this, &Manager::mapWriteTimeout);
}

void Manager::writeMap(bool fast) {
    if (!_mapWriteTimer.isActive() || fast) {
        _mapWriteTimer.start(fast ? kFastMs : kSoonMs);
    } else if (_mapWriteTimer.remainingTime() <= 0) {
        mapWriteTimeout();
    }
}

void Manager::writingMap() { _mapWriteTimer.stop(); }

void Manager::finish() {
    if (_mapWriteTimer.isActive()) mapWriteTimeout();
}

void Manager::mapWriteTimeout() { Local::_writeMap(Local::WriteMapNow); }

} // namespace _local_inner
