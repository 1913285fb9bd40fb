#pragma once

// The frame the poll and review create forms (boxes/CreateVoteWidget.h,
// boxes/CreateReviewWidget.h) share: the title bar with its close button, the scrolled content,
// the button bar with OK and Cancel, and the error line that shows in the bar for 3 seconds;
// the group's refusals checked before anything is sent; and the handling of the upload rows.
//
// User-interface thread only.

#include "boxes/CreateUploadFileWidget.h"
#include "boxes/GroupTaskPanes.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

class BoxButton;
class GroupTaskBox;
class ImageButton;
class PlainShadow;
class QLabel;
class ScrollArea;

class GroupTaskFormFrame : public GroupTaskCreateForm {
    Q_OBJECT

public:
    // The texts the group's refusals show.
    struct Refusals {
        QString silent;
        QString voiceOnly;
        QString plainMode;
    };

    void showError(const QString &text) override;
    QString requestId() const override { return _requestId; }
    QString groupName() const;
    void raiseUp();

    QLabel *errorLabel() const { return _error; }

    // The upload rows of a form's content.
    // The picked file for a new upload row, or empty when none was picked.
    static QString pickUploadPath(QWidget *window);
    // Cancels and removes `row` when it is one of `uploads`.
    static bool dropUpload(QList<CreateUploadFileWidget *> &uploads, CreateUploadFileWidget *row);
    // The first row not uploaded yet or failed, as one of the two texts; empty when none.
    static QString uploadProblem(const QList<CreateUploadFileWidget *> &uploads,
                                 const std::function<QString(const QString &)> &notReady,
                                 const std::function<QString(const QString &)> &failed);
    // The keys of the rows that have uploaded.
    static QList<CreateUploadFileWidget::CreateUploadFileKeys>
    readyUploads(const QList<CreateUploadFileWidget *> &uploads);
    // The same keys as the windows take them.
    static QList<UploadKey>
    windowKeys(const QList<CreateUploadFileWidget::CreateUploadFileKeys> &keys);

public slots:
    void hideError();

protected:
    GroupTaskFormFrame(GroupTaskBox *window, const QString &title, int errorWidth);

    // Puts the form's content into the scrolled area.
    void setContent(QWidget *content);
    // Places the title bar, the button bar and the scrolled area (margins around the latter);
    // the height of the button bar.
    int layoutFrame(int scrollLeft, int scrollTop, int scrollRight);
    // Places the error line in the button bar.
    void placeError();
    // Whether the group refuses a creation now (one of `texts` shown); true when the group is
    // unknown, with nothing shown.
    bool groupRefuses(const Refusals &texts);

    // The hidden green "Sending..." line a form shows while its requests are in flight.
    static QLabel *newSendingLabel(QWidget *parent);

    void paintEvent(QPaintEvent *e) override;

    GroupTaskBox *_window;
    QLabel *_title;
    ImageButton *_close;
    ScrollArea *_scroll;
    PlainShadow *_line;
    QLabel *_error;
    QTimer _errorTimer;
    BoxButton *_submit;
    BoxButton *_cancel;
    QString _requestId;
};
