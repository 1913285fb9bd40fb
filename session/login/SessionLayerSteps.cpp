#include "session/login/SessionLayerSteps.h"

#include "session/login/sessionstate.h"
#include "session/registry/AccountManager.h"
#include "session/registry/Messages.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"

#include <QVector>

namespace Xmpp {

using XmppStorage::AccountManager;

void SessionLayerSteps::checkInternet() {
    NetworkMonitoring::shareInstance()->checkInternet(NetworkMonitoring::probeHost());
}

void SessionLayerSteps::updateUserActiveTime(const QString &name) {
    AccountManager::shareInstance()->updateUserActiveTime(name);
}

bool SessionLayerSteps::keepsSavedPassword(const QString &name) {
    return AccountManager::shareInstance()->userPasswordDuration(name) > 0;
}

void SessionLayerSteps::updateUserPassword(const QString &name, const QString &password) {
    AccountManager::shareInstance()->updateUserPassword(name, password);
}

void SessionLayerSteps::connectionLost() {
    messageData()->clearCachedDestoryed();
    peerData()->clearGroupToCreate();
}

void SessionLayerSteps::initData() {
    // Both registries are made on first use; this is that first use, at start.
    (void)peerData();
    (void)messageData();
}

void SessionLayerSteps::loadData() {
    peerData()->load();
    TopicServer::shareInstance()->setOwner(selfName());
}

void SessionLayerSteps::loadDataLists() {
    peerData()->loadLists();
    TopicServer::shareInstance()->setOwner(selfName());
}

void SessionLayerSteps::resetData() {
    peerData()->clear();
    messageData()->clear();
}

bool SessionLayerSteps::isContact(const QString &name) { return peerData()->isContact(name); }

User *SessionLayerSteps::user(const QString &name) { return peerData()->user(name); }

void SessionLayerSteps::removeContactAndHistory(const QString &name) {
    messageData()->removePeerMessages(name, QVector<QString>());
    peerData()->removeContact(name, false);
}

} // namespace Xmpp
