#include "session/login/sessionlayer.h"

#include "core/logs.h"
#include "crypto/keybundle.h"
#include "session/login/Server.h"
#include "session/login/SessionSteps.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"

namespace Xmpp {

void initXmpp() {
    // Lives to process exit, like the server configuration.
    if (!manager()) new XmppManager();
    (void)server();
    manager()->fetchServerConfig();
}

void initData() {
    if (SessionSteps *steps = sessionSteps()) steps->initData();
    else LOG_W(QStringLiteral("session step not available: registries"));
    LOG_I(QStringLiteral("init data done."));
}

void loadData() {
    if (SessionSteps *steps = sessionSteps()) steps->loadData();
    else LOG_W(QStringLiteral("session step not available: registries"));
    LOG_I(QStringLiteral("load local data done."));
}

void reset() {
    if (XmppManager *m = manager()) m->clear();
    if (SessionSteps *steps = sessionSteps()) steps->resetData();
    setSelf(QString());
    KeyBundleManager::shareInstance()->reset();
    LOG_I(QStringLiteral("reset data done."));
}

} // namespace Xmpp
