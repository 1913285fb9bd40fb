#pragma once

// The data tasks' services as the running client provides them: the session layer's load and
// the session manager's fetch start, and the message registry's queries. Before the registry
// or the manager exists each query answers empty and each start does nothing.

#include "files/DataTaskServices.h"

class SessionDataTaskServices : public DataTaskServices {
public:
    void loadData() override;
    void startFetch() override;
    QMap<QString, Xmpp::Dialog *> lastDialogs(bool securityMode, bool initialLoad) override;
    void freeDialogs(const QMap<QString, Xmpp::Dialog *> &dialogs) override;
    QVector<QString> loadMessages(const QString &peer, const QString &fromMessage, int offset,
                                  int count, bool securityMode) override;
    QStringList loadGroupAttentionMsg(const QString &group, const QString &fromMessage,
                                      int count) override;
    QVector<QString> loadTopicMessages(const QString &topic, const QString &fromMessage,
                                       int count) override;
    QString exportTopicHistory(const QString &peer, const QString &topic,
                               const QString &path) override;
    QVector<Xmpp::Message *> searchMessages(const QString &text, const QString &peer,
                                            const QString &fromMessage, int count, int &found,
                                            bool securityMode) override;
    void loadDataLists() override;
    QList<QStringList> dialogPages(bool securityMode, int firstPage, int pageSize) override;
    QMap<QString, Xmpp::Dialog *> lastDialogsOf(bool securityMode,
                                                const QStringList &names) override;
    bool loadStoredPeers(int count) override;
};
