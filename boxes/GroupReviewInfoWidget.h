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
#include "boxes/GroupTaskInfoWidget.h"

#include <QByteArray>
#include <QList>
#include <QString>

class FlatButton;
class GroupReviewInfoScore;
class GroupTaskBox;
class LinkButton;
class QWidget;

class GroupReviewInfoWidget : public GroupTaskInfoWidget {
    Q_OBJECT

public:
    explicit GroupReviewInfoWidget(GroupTaskBox *window);

    void reset(GroupTaskInfo *record) override;
    void clear() override;
    qint64 currentTaskID() const override;
    qint64 currentReviewID() const { return currentTaskID(); }
    void resizeHeight() override;

    GroupReviewInfo *current() const { return _review; }
    GroupReviewInfoScore *scoreEntry() const { return _score; }
    QWidget *control(const char *name) const;

    // The export files of a review.
    static QString feedbackFileName(const QString &subject);
    static QString scoreFileName(const QString &subject);
    static QByteArray feedbackContent(const GroupReviewInfo &review);
    static QByteArray scoreTable(const GroupReviewInfo &review);

public slots:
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
    const GroupTaskInfo *shownTask() const override;
    QString actionGroup() const override;

private:
    void layout();
    void showMembers(const QString &title, const QString &subject,
                     const QList<GroupReviewInfo::UserMucReviewResult *> &answers);

    GroupReviewInfo *_review = nullptr;
    LinkButton *_reviewers;
    LinkButton *_unreviewers;
    LinkButton *_exportFeedback;
    LinkButton *_exportScore;
    GroupReviewInfoScore *_score;
    FlatButton *_reviewButton;
    bool _mayReview = true;
};
