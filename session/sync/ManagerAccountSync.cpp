/*
 * Hands the login chain's sync steps to the session manager, looked up afresh at each call;
 * without one, a sync request only logs a warning.
 */
#include "session/sync/ManagerAccountSync.h"

#include "core/logs.h"
#include "session/login/XmppManager.h"

namespace Xmpp {

void ManagerAccountSync::connectManagerSignals() {}

void ManagerAccountSync::allSyncWithVersion() {
    if (XmppManager *m = manager()) (void)m->allSyncWithVersion();
    else LOG_W(QStringLiteral("allSyncWithVersion: no session manager"));
}

void ManagerAccountSync::releaseSyncVersion() {
    if (XmppManager *m = manager()) m->releaseSyncVersion();
}

} // namespace Xmpp
