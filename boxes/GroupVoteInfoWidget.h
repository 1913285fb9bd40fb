#pragma once

// The right-hand pane of the poll window: one poll of the group with its originator, status,
// subject, kind of choice, option list (the pane is its delegate and data source), attachment
// rows, the own feedback and the links to refresh, close, delete, see the pollers and
// unpollers and export the feedback. While the user may vote a click chooses or drops an
// option (at most the poll's maximum, the oldest choice dropped); afterwards the rows show
// bars, the own choice ticked and, for whoever may see the results, the counts.
//
// The pane borrows the record the window shows. Counts and option indexes come from the wire
// and are never trusted against the options: an index past them is ignored, a bar is clamped
// to its row and shown only to whoever may see the results (a bar would reveal the counts).
// Close, delete and export act on the poll shown when their box opened: if it is gone or
// another is shown when OK is pressed, nothing is sent or written. A poll that allows no
// choice can never be voted on.
//
// User-interface thread only.

#include "boxes/GroupTaskInfoWidget.h"
#include "boxes/GroupVoteInfo.h"
#include "ui/widgets/listview.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class FlatButton;
class GroupTaskBox;
class LinkButton;
class QLabel;

class GroupVoteInfoWidget : public GroupTaskInfoWidget,
                            public ListViewDelegate,
                            public ListViewDataSource {
    Q_OBJECT

public:
    explicit GroupVoteInfoWidget(GroupTaskBox *host);
    ~GroupVoteInfoWidget() override;

    void reset(GroupTaskInfo *record) override;
    void clear() override;
    qint64 currentTaskID() const override;
    qint64 currentVoteID() const { return currentTaskID(); }
    void resizeHeight() override;

    // What the pane shows, for its tests and the layout.
    GroupVoteInfo *current() const { return _poll; }
    bool canVote() const { return _canVote; }
    QList<quint32> selection() const { return _selection; }
    QString voteTooltip() const;
    ListView *optionList() const { return _options; }
    QWidget *control(const char *name) const;
    // The width of an option's bar in a row of this width (0 when none is painted).
    int barWidth(int index, int rowWidth) const;
    // The file an export of this poll writes, for a subject ("[Vote Feedback] <first 50>.txt").
    static QString exportFileName(const QString &subject);
    // The export file's content for the poll.
    static QByteArray exportContent(const GroupVoteInfo &poll);

    // ListViewDataSource
    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    // ListViewDelegate
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;
    void decorateCursorByItemIndex(ListView *list, int index, MouseEventType type,
                                   Qt::CursorShape &shape) override;
    QColor listviewBackgroup(ListView *list) override;
    void refreshedItemsDimension() override;

public slots:
    void onRefreshVote();
    void onCloseVote();
    void onDeleteVote();
    void onShowAllPollers();
    void onShowAllUnpollers();
    void onExportFeedback();
    void onVote();
    void onSubjectResize();
    void onDeatils();
    void onModifyFeedback();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    const GroupTaskInfo *shownTask() const override;
    QString actionGroup() const override;

private:
    void layout();
    void showMembers(const QString &title, const QString &subject,
                     const QList<GroupVoteInfo::UserMucVoteResult *> &answers);
    void showOptionDetails(int index);
    // The option count of a row, 0 past the counts.
    quint32 countAt(int index) const;
    bool ownChose(int index) const;
    int textLeft() const;
    int textWidth(int rowWidth, int rightMargin) const;

    GroupVoteInfo *_poll = nullptr;
    QLabel *_type;
    QLabel *_count;
    LinkButton *_pollers;
    LinkButton *_unpollers;
    LinkButton *_export;
    FlatButton *_vote;
    LinkButton *_modify;
    ListView *_options;
    LinkButton *_details;
    QStringList _optionTexts;
    QList<quint32> _selection;
    bool _canVote = true;
    QString _voteTip;
};
