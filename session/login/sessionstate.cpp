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

QString lockedRead(const QString &field) {
    QMutexLocker lock(&gNamesMutex);
    return field;
}

void lockedWrite(QString &field, const QString &value) {
    QMutexLocker lock(&gNamesMutex);
    field = value;
}

bool quittingProbe() { return _quiting.load(std::memory_order_acquire); }

// Persistent objects stop loading once the program quits. Registered before main():
// the flag can only be set through this unit, which is then linked into the program.
[[maybe_unused]] const bool gProbeRegistered =
    (PersistentObject::setLoadStopProbe(&quittingProbe), true);

} // namespace

void quit() { _quiting.store(true, std::memory_order_release); }

bool isQuiting() { return quittingProbe(); }

QString selfName() { return lockedRead(_self); }
void setSelf(const QString &name) { lockedWrite(_self, name); }

QString lastSelfName() { return lockedRead(_lastSelf); }
void setLastSelf(const QString &name) { lockedWrite(_lastSelf, name); }

void invalidLoginToken() { LOG_I(QStringLiteral("login token invalid.")); }

void setCustomerServer(const QString &name, bool) { lockedWrite(_customerServerName, name); }

QString customerServer() {
    const QString name = lockedRead(_customerServerName);
    return name.isEmpty() ? defaultCustomerServerNumber() : name;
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
