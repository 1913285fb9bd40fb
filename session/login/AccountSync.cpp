#include "session/login/AccountSync.h"

#include <QAtomicPointer>

namespace Xmpp {
namespace {
QAtomicPointer<AccountSync> gSync;
}

AccountSync::~AccountSync() = default;

AccountSync *accountSync() { return gSync.loadAcquire(); }

AccountSync *setAccountSync(AccountSync *sync) { return gSync.fetchAndStoreOrdered(sync); }

} // namespace Xmpp
