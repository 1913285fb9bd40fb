#pragma once

// What the background data tasks need of the layers above: the session manager's local load
// and fetch start, and the message registry's page loads, search and topic export. The
// session provides it at start; the tasks run their process() on worker threads, so every
// operation here must be safe from any thread except startFetch(), which runs on the
// user-interface thread.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Xmpp {
struct Dialog;
class Message;
} // namespace Xmpp

class DataTaskServices {
public:
    virtual ~DataTaskServices() = default;

    virtual void loadData() = 0;
    virtual void startFetch() = 0;

    // The chat-list entries by peer name, made new for the caller.
    virtual QMap<QString, Xmpp::Dialog *> lastDialogs(bool securityMode, bool initialLoad) = 0;
    // Frees entries of lastDialogs() that reach no receiver.
    virtual void freeDialogs(const QMap<QString, Xmpp::Dialog *> &dialogs) = 0;
    virtual QVector<QString> loadMessages(const QString &peer, const QString &fromMessage,
                                          int offset, int count, bool securityMode) = 0;
    virtual QStringList loadGroupAttentionMsg(const QString &group, const QString &fromMessage,
                                              int count) = 0;
    virtual QVector<QString> loadTopicMessages(const QString &topic, const QString &fromMessage,
                                               int count) = 0;
    // The written path, or empty on failure.
    virtual QString exportTopicHistory(const QString &peer, const QString &topic,
                                       const QString &path) = 0;
    // The messages belong to the registry.
    virtual QVector<Xmpp::Message *> searchMessages(const QString &text, const QString &peer,
                                                    const QString &fromMessage, int count,
                                                    int &found, bool securityMode) = 0;

    // The chat list in pages, for a large account. loadDataLists() is loadData() with the
    // stored contacts left to loadStoredPeers() or their first use. dialogPages() names the
    // chats of each page, the first page those shown first (empty: no pages, lastDialogs()
    // is read whole); lastDialogsOf() gives the entries of one page. loadStoredPeers()
    // reads up to `count` of the contacts left and says whether some are left still.
    virtual void loadDataLists() { loadData(); }
    virtual QList<QStringList> dialogPages(bool securityMode, int firstPage, int pageSize) {
        (void)securityMode;
        (void)firstPage;
        (void)pageSize;
        return {};
    }
    virtual QMap<QString, Xmpp::Dialog *> lastDialogsOf(bool securityMode,
                                                        const QStringList &names) {
        (void)securityMode;
        (void)names;
        return {};
    }
    virtual bool loadStoredPeers(int count) {
        (void)count;
        return false;
    }
};

// The registered services, or null; not owned. The setter returns the one it replaces.
DataTaskServices *dataTaskServices();
DataTaskServices *setDataTaskServices(DataTaskServices *services);
