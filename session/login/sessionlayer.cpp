#include "session/login/sessionlayer.h"

#include "core/logs.h"
#include "crypto/keybundle.h"
#include "lang/lang.h"
#include "session/login/AccountSync.h"
#include "session/login/Server.h"
#include "session/login/SessionSteps.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/MessageFactory.h"
#include "session/ops/RezaDuvir.h"
#include "session/registry/Messages.h"
#include "session/sync/XmppInfoSyncManager.h"
#include "session/traffic/ManagerSessionTraffic.h"

#include <memory>

namespace Xmpp {

void XmppManager::connectSubManagerSignals() {
    infoSyncManager()->connectManagerSignals();
    if (AccountSync *sync = accountSync()) sync->connectManagerSignals();
    else LOG_W(QStringLiteral("synchronisation not available: manager signals"));
}

void initXmpp() {
    // Lives to process exit, like the server configuration.
    if (!manager()) {
        new XmppManager();
        manager()->connectSubManagerSignals();
        // What the registries ask of the traffic goes to the manager from now on.
        static ManagerSessionTraffic traffic;
        setSessionTraffic(&traffic);
    }
    // The passcode check listens to the manager, so it comes second.
    (void)security();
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

void loadDataLists() {
    if (SessionSteps *steps = sessionSteps()) steps->loadDataLists();
    else LOG_W(QStringLiteral("session step not available: registries"));
    LOG_I(QStringLiteral("load local data lists done."));
}

void reset() {
    if (XmppManager *m = manager()) m->clear();
    if (SessionSteps *steps = sessionSteps()) steps->resetData();
    // The pulled pushes judged go with the session; the store keeps the role changes.
    XmppInfoSyncManager::forgetPulledPushes();
    setSelf(QString());
    KeyBundleManager::shareInstance()->reset();
    LOG_I(QStringLiteral("reset data done."));
}

void addOrvoCloudWelcomeMsg() {
    const std::unique_ptr<MessageFactory> factory(MessageFactory::factoryByType(Message::Text));
    if (!factory) return;
    const QString self = selfName();
    factory->setContent(lang(lng_welcome_orvo_cloud));
    factory->setWith(self);
    Message *message = factory->create();
    if (!message) return;
    message->setReadState(Message::Read);
    message->setDir(Message::Recv);
    message->setState(Message::Success);
    message->setSecurity(true);
    message->setBurnType(Message::BurnNever);
    // The registry owns it from here on.
    messageData()->addMessage(self, message);
    messageData()->cacheMessage(self, message);
    if (XmppManager *m = manager()) emit m->newMessageReceived(message);
}

} // namespace Xmpp
