#pragma once

// The frame the group poll window (GroupVoteBox) and the review window (GroupReviewBox) share:
// a top-level window of one group with a title strip, a left column with the new-poll or
// new-review button over the list of the group's records, and on the right the detail of the
// selected one (or the background picture while none is shown). The create form and the
// message boxes float over a dim layer (black at alpha 40 below the title strip); while it
// shows, Up and Down do not move the selection.
//
// The window owns the records it lists, keyed by their 32-bit id, in the server's order (a
// newly created one on top). A record it replaces or removes is freed with deferred deletion,
// because the detail borrows the record it shows until its next reset or clear. Results of
// the session manager count for the window's group only; a failed submit, close or delete is
// shown only when its id is the detail's. A list result adds no id twice. The window asks for
// the group's list 1 ms after it is built (the timer holds only the group's name), and keeps
// across runs the position the person moved it to (its own settings block per kind). Logging
// out closes it; closing deletes it.
//
// User-interface thread only; the mutex guards only the record store against itself.

#include "main/mainpages.h"
#include "ui/widgets/listview.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QString>

#include <functional>

class FlatButton;
class GroupTaskCreateForm;
class GroupTaskDetail;
class GroupTaskInfo;
class ImageButton;
class PlainShadow;
class QLabel;
class ScrollArea;
struct TVoteWindowPos;

namespace Xmpp {
class XmppManager;
}

class GroupTaskBox : public MainGroupWindow, public ListViewDelegate, public ListViewDataSource {
    Q_OBJECT

public:
    // The "no record" id of openers and of the initial id once used.
    static constexpr unsigned long long kNoRecord = ~0ULL;

    ~GroupTaskBox() override;

    QString groupName() const override { return _group; }

    void showNextTask();
    void showPreviousTask();
    void showBG();
    void hideBG();
    void raiseUp();
    // A message box with an OK button that hides it and the dim layer.
    void showInformBox(const QString &text);

    // The record store: append, insert at a row (appends when out of range or empty),
    // replace (returns the record stored before, null when none; rows untouched), remove
    // (every occurrence of the id; returns the record, its downloads cancelled).
    void addTask(GroupTaskInfo *record);
    void insertTask(GroupTaskInfo *record, int index);
    GroupTaskInfo *updateTask(GroupTaskInfo *record);
    GroupTaskInfo *removeTask(unsigned long long id);

    ListView *list() { return _list; }
    QList<quint32> order() const { return _order; }
    GroupTaskInfo *record(quint32 id) const { return _records.value(id); }
    int currentIndex() const { return _currentIndex; }
    unsigned long long initialId() const { return _initialId; }
    QWidget *dimLayer() const { return _bg; }
    QLabel *emptyLabel() const { return _emptyLabel; }
    ScrollArea *detailArea() const { return _detailArea; }
    GroupTaskDetail *detail() const { return _detail; }
    GroupTaskCreateForm *createForm() const { return _form; }
    FlatButton *newButton() const { return _newButton; }

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &shape) override;

public slots:
    void onClosed();
    void onCreate();
    void onCreateClosed();

public:
    // What differs between the poll and the review window.
    struct Kind {
        QString titleWord;  // "Vote" / "Review"
        QString emptyText;  // the empty list's label
        QString newText;    // the new-record button
        QString silentText; // the refusals of a new record, in order
        QString voiceText;
        QString plainText;
        QString submitDone; // a successful submit
        QString listTag;    // the list's inner property and its value
        int listTagValue = 0;
        const char *goneLine = ""; // the destructor's log line
        std::function<TVoteWindowPos()> placement;
        std::function<void(const TVoteWindowPos &)> setPlacement;
        double width = 0., height = 0., listWidth = 0., listTop = 0., rowHeight = 0.;
        double marginLeft = 0., marginTop = 0., statusTop = 0., skip = 0.;
        int emptyGaps = 2;               // gaps between the list's top and the empty label
        int rowSideMargin = 0;           // the rows' left and right margins
        bool separatorFromMargin = true; // the row separator starts at the text margin
        // The manager's queries of the group's list and of one record (ids as they take them).
        QString (Xmpp::XmppManager::*queryAll)(const QString &group) = nullptr;
        QString (Xmpp::XmppManager::*queryOne)(const QString &group, quint32 id) = nullptr;
        // The panes (null when none is registered).
        std::function<GroupTaskDetail *(GroupTaskBox *)> makeDetail;
        std::function<GroupTaskCreateForm *(GroupTaskBox *)> makeForm;
    };

protected:
    GroupTaskBox(Kind kind, const QString &group, unsigned long long initialId);

    // The result handling both kinds share; `records` are already converted (nulls skipped)
    // and owned by the window from here on.
    void takeList(bool ok, const QString &group, const QList<GroupTaskInfo *> &records);
    void takeSingle(bool ok, const QString &group, GroupTaskInfo *record);
    // The same for the session manager's results of the window's group: the wire records of a
    // list, each made a record by `convert` (nulls skipped), and one wire record.
    template <class Wire, class Record>
    void takeWireList(bool ok, const QString &group, const QList<Wire *> *list,
                      Record *(*convert)(const Wire *)) {
        if (!ok || group != groupName() || !list) return;
        QList<GroupTaskInfo *> records;
        for (const Wire *info : *list) {
            if (GroupTaskInfo *record = convert(info)) records.append(record);
        }
        takeList(ok, group, records);
    }
    template <class Wire, class Record>
    void takeWireSingle(bool ok, const QString &group, const void *record,
                        Record *(*convert)(const Wire *)) {
        if (!ok || group != groupName() || !record) return;
        takeSingle(ok, group, convert(static_cast<const Wire *>(record)));
    }
    void takeSubmit(bool ok, const QString &group, unsigned long long id, const QString &info);
    void takeClose(bool ok, const QString &group, unsigned long long id, const QString &info);
    void takeDelete(bool ok, const QString &group, unsigned long long id, const QString &info);
    // A failure for the detail's record: the info text, or the server-error text.
    void showDetailFailure(unsigned long long id, const QString &info);

    bool eventFilter(QObject *object, QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // Escape with nothing over the content closes the window (a message box answers its own
    // Escape); a form or a question stays, so Escape throws away nothing typed.
    void keyPressEvent(QKeyEvent *e) override;

    const Kind _kind;

private:
    void layout();
    void updatePosition();
    void savePosition();
    // Only a window the person moved keeps where it stood: one left where it opened opens
    // over the main window again, wherever that is by then.
    void keepPlacementIfMoved();
    int rowHeight() const { return int(_kind.rowHeight); }
    // Asks the session manager for the record `id` of `group` again.
    void queryRecord(const QString &group, unsigned long long id);

    QMutex _mutex;
    QString _group;
    unsigned long long _initialId;
    ImageButton *_titleIcon;
    QLabel *_titleLabel;
    bool _dragging = false;
    QPoint _dragOffset;
    // Placed on the screen at the first show, where the main window's frame is known.
    bool _placed = false;
    PlainShadow *_vline;
    PlainShadow *_hline;
    FlatButton *_newButton;
    ListView *_list;
    QMap<quint32, GroupTaskInfo *> _records;
    QList<quint32> _order;
    int _currentIndex = -1;
    QLabel *_emptyLabel;
    ScrollArea *_detailArea;
    GroupTaskDetail *_detail = nullptr;
    QWidget *_bg;
    GroupTaskCreateForm *_form = nullptr;
};
