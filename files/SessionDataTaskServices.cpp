#include "files/SessionDataTaskServices.h"

#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/registry/Dialog.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"

void SessionDataTaskServices::loadData() { Xmpp::loadData(); }

void SessionDataTaskServices::startFetch() {
    if (Xmpp::XmppManager *manager = Xmpp::manager()) (void)manager->startFetch();
}

QMap<QString, Xmpp::Dialog *> SessionDataTaskServices::lastDialogs(bool securityMode,
                                                                   bool initialLoad) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->lastDialogs(securityMode, initialLoad)
                    : QMap<QString, Xmpp::Dialog *>();
}

void SessionDataTaskServices::freeDialogs(const QMap<QString, Xmpp::Dialog *> &dialogs) {
    qDeleteAll(dialogs);
}

QVector<QString> SessionDataTaskServices::loadMessages(const QString &peer,
                                                       const QString &fromMessage, int offset,
                                                       int count, bool securityMode) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->loadMessages(peer, fromMessage, offset, count, securityMode)
                    : QVector<QString>();
}

QStringList SessionDataTaskServices::loadGroupAttentionMsg(const QString &group,
                                                           const QString &fromMessage, int count) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->loadGroupAttentionMsg(group, fromMessage, count) : QStringList();
}

QVector<QString> SessionDataTaskServices::loadTopicMessages(const QString &topic,
                                                            const QString &fromMessage, int count) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->loadTopicMessages(topic, fromMessage, count) : QVector<QString>();
}

QString SessionDataTaskServices::exportTopicHistory(const QString &peer, const QString &topic,
                                                    const QString &path) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->exportTopicHistory(peer, topic, path) : QString();
}

QVector<Xmpp::Message *> SessionDataTaskServices::searchMessages(const QString &text,
                                                                 const QString &peer,
                                                                 const QString &fromMessage,
                                                                 int count, int &found,
                                                                 bool securityMode) {
    Xmpp::Messages *messages = Xmpp::messageData();
    if (!messages) {
        found = 0;
        return {};
    }
    return messages->searchMessages(text, peer, fromMessage, count, found, securityMode);
}

void SessionDataTaskServices::loadDataLists() { Xmpp::loadDataLists(); }

QList<QStringList> SessionDataTaskServices::dialogPages(bool securityMode, int firstPage,
                                                        int pageSize) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->dialogPages(securityMode, firstPage, pageSize)
                    : QList<QStringList>();
}

QMap<QString, Xmpp::Dialog *> SessionDataTaskServices::lastDialogsOf(bool securityMode,
                                                                     const QStringList &names) {
    Xmpp::Messages *messages = Xmpp::messageData();
    return messages ? messages->lastDialogsOf(securityMode, names)
                    : QMap<QString, Xmpp::Dialog *>();
}

bool SessionDataTaskServices::loadStoredPeers(int count) {
    return Xmpp::peerData()->loadStoredUsers(QStringList(), count);
}
