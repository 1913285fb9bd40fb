#pragma once

// The slow work of the user interface, run on its screens' background queues: writing
// prepared attachment content into new files of the cache folder, loading the chat list,
// history pages, attention and topic messages, searching stored messages, exporting a topic,
// and packing the debug logs for the server's log collection and uploading the archive.
// process() runs on the worker thread, finish() hands the result back on the queue's thread.

#include "core/taskqueue.h"
#include "files/CloudFileCallBack.h"
#include "protocol/XmppResultHandler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <utility>

class FileCacheTask : public Task {
public:
    typedef std::function<void(QString filePath, QString fileName, qint64 size)> Callback;

    FileCacheTask(const QByteArray &content, Callback callback);
    void process() override;
    void finish() override;

private:
    QByteArray _content;
    QString _filePath;
    QString _fileName;
    qint64 _size = 0;
    Callback _callback;
};

class FilesCacheTask : public Task {
public:
    typedef std::function<void(QList<QString> filePaths, QList<QString> fileNames,
                               QList<qint64> sizes)>
        Callback;

    FilesCacheTask(const QList<QByteArray> &contents, Callback callback);
    void process() override;
    void finish() override;

private:
    QList<QByteArray> _contents;
    QList<QString> _filePaths;
    QList<QString> _fileNames;
    QList<qint64> _sizes;
    Callback _callback;
};

// The chat list's load. A large account's first load reads the chats shown first and hands
// them on alone; the others are left in pages (takePages) for DialogPageTask, and the
// stored contacts that are no chat for StoredPeersTask, so that the first rows wait for
// neither.
class DialogLoadTask : public Task {
public:
    // Chats in the first page (two screens of rows on a tall one) and in each later page.
    static constexpr int kFirstPage = 64;
    static constexpr int kPageSize = 200;

    DialogLoadTask(bool initialLoad, QSharedPointer<Xmpp::XmppAbstractResultHandler> handler);
    // Entries never delivered (no handler, or the task was dropped) are freed.
    ~DialogLoadTask() override;
    void process() override;
    void finish() override;
    // The pages of chats still to read after the delivered ones (on the queue's thread,
    // after finish); empty when the load read everything.
    QList<QStringList> takePages() { return std::exchange(_pages, {}); }

private:
    QSharedPointer<Xmpp::XmppAbstractResultHandler> _handler;
    QMap<QString, Xmpp::Dialog *> _dialogs;
    QList<QStringList> _pages;
    bool _initialLoad = false;
};

// One later page of the chat list: the entries of the chats named, delivered like those of
// DialogLoadTask.
class DialogPageTask : public Task {
public:
    DialogPageTask(const QStringList &names,
                   QSharedPointer<Xmpp::XmppAbstractResultHandler> handler);
    ~DialogPageTask() override;
    void process() override;
    void finish() override;

private:
    QStringList _names;
    QSharedPointer<Xmpp::XmppAbstractResultHandler> _handler;
    QMap<QString, Xmpp::Dialog *> _dialogs;
};

// Reads up to `count` of the stored contacts a paged load left; the callback learns on the
// queue's thread whether some are left still.
class StoredPeersTask : public Task {
public:
    typedef std::function<void(bool more, TaskId task)> Callback;

    StoredPeersTask(int count, Callback callback);
    void process() override;
    void finish() override;

private:
    int _count = 0;
    bool _more = false;
    Callback _callback;
};

class MessageLoadTask : public Task {
public:
    MessageLoadTask(const QString &peer, const QString &fromMessage, int offset, int count,
                    QSharedPointer<Xmpp::XmppAbstractResultHandler> handler);
    void process() override;
    void finish() override;

private:
    QString _peer;
    QString _fromMessage;
    int _offset = 0;
    int _count = 0;
    QSharedPointer<Xmpp::XmppAbstractResultHandler> _handler;
    QVector<QString> _ids;
};

// Carries attention results to the attention panel, which owns it.
class AttentionMessageLoader : public QObject {
    Q_OBJECT

public:
    explicit AttentionMessageLoader(QObject *parent = nullptr);

signals:
    void loaded(TaskId requestID, QStringList uids);
};

class AttentionMessageLoadTask : public Task {
public:
    AttentionMessageLoadTask(const QString &group, const QString &fromMessage, int count,
                             AttentionMessageLoader *loader);
    void process() override;
    void finish() override;

private:
    QString _group;
    QString _fromMessage;
    int _count = 0;
    QPointer<AttentionMessageLoader> _loader;
    QStringList _ids;
};

class TopicMessageLoadTask : public Task {
public:
    TopicMessageLoadTask(const QString &peer, const QString &topic, const QString &fromMessage,
                         int count, QSharedPointer<Xmpp::XmppAbstractResultHandler> handler);
    void process() override;
    void finish() override;

private:
    QString _peer;
    QString _topic;
    QString _fromMessage;
    int _count = 0;
    QSharedPointer<Xmpp::XmppAbstractResultHandler> _handler;
    QVector<QString> _ids;
};

class TopicMessageExportTask : public Task {
public:
    typedef std::function<void(QString path, TaskId id)> Callback;

    TopicMessageExportTask(const QString &peer, const QString &topic, const QString &targetPath,
                           Callback callback);
    void process() override;
    void finish() override;

private:
    QString _peer;
    QString _topic;
    QString _targetPath;
    Callback _callback;
};

class MessageSearchTask : public Task {
public:
    MessageSearchTask(const QString &text, const QString &peer, const QString &fromMessage,
                      int count, QSharedPointer<Xmpp::XmppAbstractResultHandler> handler);
    void process() override;
    void finish() override;

private:
    QString _text;
    QString _peer;
    QString _fromMessage;
    int _count = 0;
    int _found = 0;
    QSharedPointer<Xmpp::XmppAbstractResultHandler> _handler;
    QVector<Xmpp::Message *> _messages;
};

class LogsCollectionTask : public Task, public CloudFileCallBack {
public:
    LogsCollectionTask(const QString &collectId, const QString &startTime, const QString &endTime);
    void process() override;
    void finish() override;

    QString archiveName() const { return _archiveName; }

private:
    QString _collectId;
    QString _startTime;
    QString _endTime;
    QString _archiveName;
};
