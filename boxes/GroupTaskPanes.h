#pragma once

// What the group poll and review windows (boxes/GroupTaskBox.h) use of their two panes: the
// detail that shows the selected poll or review on the right, and the create form that floats
// over the dim layer. The windows make them through the registered factories; a window
// without a detail shows the background picture in its right pane, and one without a form
// answers "New Vote" / "New Review" with the group's refusals only.
//
// User-interface thread only.

#include "ui/widgets/twidget.h"

#include <QList>
#include <QString>

#include <functional>

class GroupTaskBox;
class GroupTaskInfo;

// The right-hand pane. It borrows the record it shows until the next reset or clear.
class GroupTaskDetail : public TWidget {
    Q_OBJECT

public:
    // The id currentTaskID() gives when nothing is shown.
    static constexpr qint64 kNoTask = -1;

    explicit GroupTaskDetail(QWidget *parent) : TWidget(parent) {}

    virtual void reset(GroupTaskInfo *record) = 0;
    virtual void clear() = 0;
    // The shown record's id, or kNoTask.
    virtual qint64 currentTaskID() const = 0;
    // The record shown, or null. A reset may refuse a record (the pane then keeps the one it
    // had): the window asks before it frees a record the pane may still hold.
    virtual const GroupTaskInfo *shownTask() const = 0;
    virtual void showError(const QString &text) = 0;
    // Fits the pane's height to its content.
    virtual void resizeHeight() = 0;
};

// The create form of the window's kind.
class GroupTaskCreateForm : public TWidget {
    Q_OBJECT

public:
    // One uploaded attachment: where the creator's file lies and the cloud URL it went to.
    struct UploadKey {
        QString localPath;
        QString url;
    };

    explicit GroupTaskCreateForm(QWidget *parent) : TWidget(parent) {}

    virtual void setSubmitEnabled(bool enabled) = 0;
    // The request identifier of the creation the form sent last (empty when none).
    virtual QString requestId() const = 0;
    virtual void showError(const QString &text) = 0;
    virtual QList<UploadKey> uploadKeys() const = 0;
    virtual void reset() = 0;

signals:
    // The user closed the form, or it has created all it was asked to.
    void closed();
};

struct GroupTaskPanes {
    std::function<GroupTaskDetail *(GroupTaskBox *window)> voteDetail;
    std::function<GroupTaskCreateForm *(GroupTaskBox *window)> voteForm;
    std::function<GroupTaskDetail *(GroupTaskBox *window)> reviewDetail;
    std::function<GroupTaskCreateForm *(GroupTaskBox *window)> reviewForm;
};

// The registered factories (empty ones make no pane); the setter returns those it replaces.
const GroupTaskPanes &groupTaskPanes();
GroupTaskPanes setGroupTaskPanes(GroupTaskPanes panes);
