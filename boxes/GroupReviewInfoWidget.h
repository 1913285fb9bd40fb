#pragma once

// The right-hand pane of the review window: one review with its originator, state, subject,
// attachments, the reviewers and unreviewers, who may see the results, the score entry and the
// feedback, and the actions refresh, close, delete, review, list and export. The first scored
// review asks before it is sent (scores cannot change afterwards); the box captures group,
// review, scores and feedback when it opens and submits exactly those, and nothing at all if
// that review is no longer the one shown. Close, delete and both exports capture the same way.
// The score table is written as UTF-8 whatever the locale, every cell through
// App::correctCSVString (RFC 4180 quoting; a leading "=", "+", "-" or "@" neutralised).
//
// User-interface thread only.

#include "boxes/GroupReviewInfo.h"
#include "boxes/GroupTaskPanes.h"
#include "files/CloudFileTypes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class AutoHideLabel;
class FlatButton;
class FlatTextarea;
class GroupReviewInfoScore;
class GroupTaskBox;
class LinkButton;
class QLabel;
class ReviewAttachmentDownloadWidget;
class ScrollableLabel;

class GroupReviewInfoWidget : public GroupTaskDetail {
    Q_OBJECT

public:
    explicit GroupReviewInfoWidget(GroupTaskBox *window);

    void reset(GroupTaskInfo *record) override;
    void clear() override;
    qint64 currentTaskID() const override;
    qint64 currentReviewID() const { return currentTaskID(); }
    void showError(const QString &text) override;
    void resizeHeight() override;

    GroupReviewInfo *current() const { return _review; }
    bool resultsVisible() const { return _resultsVisible; }
    GroupReviewInfoScore *scoreEntry() const { return _score; }
    FlatTextarea *feedbackBox() const { return _feedback; }
    AutoHideLabel *errorLine() const { return _error; }
    QLabel *visibilityNote() const { return _visibility; }
    QWidget *control(const char *name) const;

    // The export files of a review.
    static QString feedbackFileName(const QString &subject);
    static QString scoreFileName(const QString &subject);
    static QByteArray feedbackContent(const GroupReviewInfo &review);
    static QByteArray scoreTable(const GroupReviewInfo &review);

public slots:
    void onVoteOptionBoxClosed();
    void onRefreshReview();
    void onCloseReview();
    void onDeleteReview();
    void onShowAllReviewers();
    void onShowAllUnreviewers();
    void onExportFeedback();
    void onExportScore();
    void onReview();
    void onSubjectResize();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void layout();
    void clearAttachments();
    // Asks over the dim layer; OK runs `action` only while the review asked about is shown.
    void confirm(const QString &question, std::function<void(const QString &, quint32)> action);
    void showMembers(const QString &title, const QString &subject,
                     const QList<GroupReviewInfo::UserMucReviewResult *> &answers);
    void exportFile(const QString &name, const QByteArray &content);

    GroupTaskBox *_window;
    GroupReviewInfo *_review = nullptr;
    QLabel *_name;
    QLabel *_status;
    LinkButton *_refresh;
    LinkButton *_close;
    ScrollableLabel *_subject;
    QLabel *_visibility;
    bool _resultsVisible = false;
    QLabel *_attachmentLabel;
    QMap<CloudFileKey, ReviewAttachmentDownloadWidget *> _rows;
    QList<CloudFileKey> _rowOrder;
    LinkButton *_reviewers;
    LinkButton *_unreviewers;
    LinkButton *_exportFeedback;
    LinkButton *_exportScore;
    LinkButton *_delete;
    GroupReviewInfoScore *_score;
    QLabel *_feedbackTitle;
    FlatTextarea *_feedback;
    FlatButton *_reviewButton;
    AutoHideLabel *_error;
    bool _mayReview = true;
    bool _originator = false;
};
