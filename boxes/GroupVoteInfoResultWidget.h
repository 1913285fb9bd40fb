#pragma once

// The panel the poll and review details lay over their window to show a set of members: the
// pollers, the unpollers or the voters of one option (poll), the reviewers or unreviewers
// with their scores (review). A title bar with a close button, the read-only subject, a grid
// of member cells (circled photo and short name in the group, "You" for the own user), then
// for reviews each member's scores against the review's indexes, then the members' feedback.
// The view copies what it shows when it is built and follows no later change. Names and
// feedback come from other members: they are drawn and shown in tooltips as the characters
// typed, never as markup or links. Only the grid rows and blocks that meet the clip are painted.
//
// User-interface thread only.

#include "boxes/GroupReviewInfo.h"
#include "boxes/GroupVoteInfo.h"
#include "ui/widgets/twidget.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class FlatTextarea;
class ImageButton;
class PlainShadow;
class QLabel;
class ScrollArea;

// The subject's point size for its length in characters.
int fontSizeOfSubjectLength(int length);

// The grid and feedback content that both views share.
class TaskResultInner : public TWidget {
    Q_OBJECT

public:
    struct Sizes {
        double cellWidth = 0., cellHeight = 0., leftSkip = 0., topSkip = 0., skip = 0.;
        double labelLeft = 0., labelWidth = 0., labelHeight = 0.;
    };
    struct Member {
        QString name;    // the node name
        QString display; // the short name in the group, "You" for the own user
        int feedbackHeight = 0;
    };

    ~TaskResultInner() override;

    // The content height for a width.
    virtual int countHeight(int width) = 0;

    QStringList memberNames() const { return _names; }
    QStringList feedbackNames() const { return _feedbackNames; }
    const Member *member(const QString &name) const { return _members.value(name); }
    int columns() const { return _columns; }
    // The cells painted by the last paint (for the paint-clip checks).
    int paintedCells() const { return _paintedCells; }

protected:
    TaskResultInner(QWidget *parent, const QString &groupName, Sizes sizes);

    // One answer of the list; null text feedback gives no block.
    void takeAnswer(const QString &name, const QString &feedback);
    void finishMembers();
    int columnsFor(int width) const;
    int gridBottom() const;
    int wrappedHeight(const QString &text, int width) const;
    void paintGrid(Painter &p, const QRect &clip, double avatarTop, double nameGap);
    void paintNameColon(Painter &p, const Member &member, int x, int y);

    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

    const Sizes _sizes;
    QString _group;
    QMap<QString, Member *> _members;
    QStringList _names;
    int _columns = 1;
    QMap<QString, QString> _feedback;
    QStringList _feedbackNames;
    int _paintedCells = 0;
};

class VoteInfoResultInner : public TaskResultInner {
    Q_OBJECT

public:
    VoteInfoResultInner(QWidget *parent, const QString &groupName,
                        const QList<GroupVoteInfo::UserMucVoteResult *> &results);

    int countHeight(int width) override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void measureFeedback(int width);
};

class GroupReviewInfoResultInner : public TaskResultInner {
    Q_OBJECT

public:
    GroupReviewInfoResultInner(QWidget *parent, const QString &groupName,
                               const QList<GroupReviewInfo::UserMucReviewResult *> &results,
                               const QList<GroupReviewInfo::ScoreItem> &scoreItems);

    // Lays the content out for the width and returns its height.
    int tCountHeight(int width);
    int countHeight(int width) override { return tCountHeight(width); }

    QStringList scores(const QString &name) const { return _scores.value(name); }
    int scoreBlockHeight() const { return _scoreBlockHeight; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QStringList _indexNames;
    QMap<QString, QStringList> _scores;
    QStringList _scoredNames;
    int _scoreBlockHeight = 0;
    int _gridBottom = 0, _scoreTitleTop = 0, _scoresBottom = 0, _feedbackTitleTop = 0, _total = 0;
};

// The frame: title, close button, subject, separator and the scrolled content.
class GroupVoteInfoResultWidget : public TWidget {
    Q_OBJECT

public:
    GroupVoteInfoResultWidget(QWidget *parent, const QString &title, const QString &subject,
                              const QString &groupName,
                              const QList<GroupVoteInfo::UserMucVoteResult *> &results);

    TaskResultInner *inner() const { return _inner; }
    FlatTextarea *subjectArea() const { return _subject; }
    int layouts() const { return _layouts; }

signals:
    void closed();

public slots:
    void onClosed();
    void onResultOptionResize();

protected:
    GroupVoteInfoResultWidget(QWidget *parent, const QString &title, const QString &subject,
                              double subjectMaxHeight);
    void setInner(TaskResultInner *inner);

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void layout();

    QLabel *_title;
    ImageButton *_close;
    FlatTextarea *_subject;
    PlainShadow *_line;
    ScrollArea *_scroll;
    TaskResultInner *_inner = nullptr;
    int _subjectHeight = -1;
    int _layouts = 0;
};

class GroupReviewInfoResultWidget : public GroupVoteInfoResultWidget {
    Q_OBJECT

public:
    GroupReviewInfoResultWidget(QWidget *parent, const QString &title, const QString &subject,
                                const QString &groupName,
                                const QList<GroupReviewInfo::UserMucReviewResult *> &results,
                                const QList<GroupReviewInfo::ScoreItem> &scoreItems);
};
