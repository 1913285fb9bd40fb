#include "session/login/sessionstate.h"

#include "core/logs.h"
#include "storage/persistentobject.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>

namespace Xmpp {
namespace {

const QString &defaultCustomerServerNumber() {
    static const QString name = QStringLiteral("customerservice");
    return name;
}

// Read from the loader threads while the user-interface thread may set it.
std::atomic<bool> _quiting{false};

QMutex gNamesMutex;
QString _self;
QString _lastSelf;
QString _customerServerName;

bool quittingProbe() { return _quiting.load(std::memory_order_acquire); }

// Persistent objects stop loading once the program quits. Registered before main():
// the flag can only be set through this unit, which is then linked into the program.
[[maybe_unused]] const bool gProbeRegistered =
    (PersistentObject::setLoadStopProbe(&quittingProbe), true);

} // namespace

void quit() { _quiting.store(true, std::memory_order_release); }

bool isQuiting() { return quittingProbe(); }

QString selfName() {
    QMutexLocker lock(&gNamesMutex);
    return _self;
}

void setSelf(const QString &name) {
    QMutexLocker lock(&gNamesMutex);
    _self = name;
}

QString lastSelfName() {
    QMutexLocker lock(&gNamesMutex);
    return _lastSelf;
}

void setLastSelf(const QString &name) {
    QMutexLocker lock(&gNamesMutex);
    _lastSelf = name;
}

void invalidLoginToken() { LOG_I(QStringLiteral("login token invalid.")); }

void setCustomerServer(const QString &name, bool) {
    QMutexLocker lock(&gNamesMutex);
    _customerServerName = name;
}

QString customerServer() {
    QMutexLocker lock(&gNamesMutex);
    return _customerServerName.isEmpty() ? defaultCustomerServerNumber() : _customerServerName;
}

bool isCustomerServerNumber(const QString &name) { return name == defaultCustomerServerNumber(); }

QString sessionIDToName(const QString &sessionId) {
    const QStringList parts = sessionId.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    switch (parts.size()) {
    case 2: return isCustomerServerNumber(parts.at(1)) ? customerServer() : parts.at(1);
    case 3: return parts.at(1) + QLatin1Char('_') + parts.at(2);
    default: return QString();
    }
}

} // namespace Xmpp
