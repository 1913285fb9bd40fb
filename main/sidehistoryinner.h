#pragma once

// The list of the topic side panel: the messages of one hashtag topic of a conversation,
// oldest at the top, with a day row above each day's first message. Pages of 50 load on the
// list's own task queue, newest first, and are put in front of what is shown; the export of
// the topic to a text file runs on the same queue. Every result carries its task's id and is
// taken only from the task the list still waits for.
//
// Message rows are the conversation's history items (the registry's, or detached ones made
// for the panel); the day rows belong to the list, which frees them when it drops them.
//
// User-interface thread only.

#include "core/taskqueue.h"
#include "protocol/XmppResultHandler.h"
#include "ui/widgets/twidget.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QVector>

#include <memory>
#include <vector>

class History;
class HistoryBlock;
class HistoryItem;
class ScrollArea;

class SideHistoryInner : public TWidget, public Xmpp::XmppCallBack {
    Q_OBJECT

public:
    enum Mode {
        ModeEmpty = 0,
        ModeMember = 1,
        ModeTopic = 3,
    };
    // Messages asked for per page; a shorter page is the last one.
    static constexpr int kPageSize = 50;
    // The queue's worker thread ends after this long without work.
    static constexpr int kQueueIdleStopMs = 10000;

    SideHistoryInner(QWidget *parent, ScrollArea *scroll);
    ~SideHistoryInner() override;

    void setTopic(const QString &peer, const QString &topic);
    void setPeer(const QString &group, const QString &member);
    // The next older page, unless one is on its way or the oldest was reached.
    void loadMore();
    void removeMsgByID(const QString &uid);
    void exportTopicTo(const QString &path);
    void resetWidth(int width);
    void setMinHeight(int height);
    void clearData();
    void init() {}

    QString with() const { return _with; }
    QString peer() const { return _member; }
    QString topic() const { return _topic; }
    int type() const { return _mode; }
    bool isExporting() const { return _exportTask != nullptr; }
    // The path the last export wrote; empty when it failed.
    QString lastExportResult() const { return _lastExportResult; }
    bool moreAvailable() const { return _moreAvailable; }
    bool loading() const { return _firstTask || _moreTask; }
    QString nextStart() const { return _nextStart; }
    TaskQueue *taskQueue() const { return _queue; }

    // Result receivers: the conversation, message uids newest first and the task's id; the
    // written path (empty on failure) and the task's id.
    void topicFirstMsgsCallback(QString peer, QVector<QString> uids, void *task);
    void topicMoreMsgsCallback(QString peer, QVector<QString> uids, void *task);
    void exportTopicFinish(QString path, void *task);
    // Messages of the shown conversation, newest first, in front of the rows; another
    // conversation's add nothing.
    void addMsgsToFront(const QString &peer, const QVector<QString> &uids);

    // The rows top to bottom: a message's uid, or the uuid of a day row.
    QVector<QString> rowKeys() const { return _order; }
    HistoryItem *row(const QString &key) const { return _rows.value(key); }
    bool isDateRow(const QString &key) const { return _dateKeys.contains(key); }
    int contentHeight() const { return _contentHeight; }

    // Hit testing in list coordinates (see the definitions).
    HistoryItem *itemByPoint(const QPoint &point);
    QPoint mapMouseToItem(QPoint point, HistoryItem *item) const;
    QPoint clampMousePosition(QPoint point) const;
    HistoryItem *mouseItem() const { return _mouseItem; }

signals:
    void msgLoaded();
    void startExportTopic();
    void finishExportTopic();
    void heightChangeOffset(int offset);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    // The subject searched for: the topic less its "#", trimmed.
    QString subject() const;
    void queueLoad(bool first);
    void pageArrived(TaskId &pending, void *task, const QString &peer,
                     const QVector<QString> &uids);
    // A day row for the date at the top; its block is the page's.
    void prependDateRow(History *history, HistoryBlock *block, const QDate &day);
    void prependRow(const QString &key, HistoryItem *item);
    // Takes a row out of the order and the map; a day row is freed.
    void dropRow(QString key); // by value: callers pass elements of the order
    void freeDateRow(HistoryItem *item);
    // Message rows that the registry let go of are dropped (or follow the item that took
    // their uid), so no freed item is ever laid out or painted.
    void pruneRows();

    int _lastWidth = 0;
    int _minHeight = 0;
    int _contentHeight = 0;
    int _topPadding = 0;
    QString _with;
    QString _member;
    QString _topic;
    QPoint _mousePos;
    HistoryItem *_mouseItem = nullptr;
    ScrollArea *_scroll = nullptr;
    QHash<QString, HistoryItem *> _rows;
    QVector<QString> _order;
    QSet<QString> _dateKeys;
    std::vector<std::unique_ptr<HistoryBlock>> _dateBlocks;
    QString _nextStart;
    int _lastRowBottom = -1;
    int _mode = ModeEmpty;
    TaskQueue *_queue = nullptr;
    TaskId _firstTask = nullptr;
    TaskId _moreTask = nullptr;
    bool _moreAvailable = true;
    TaskId _exportTask = nullptr;
    QString _lastExportResult;
    bool _laying = false;
};
