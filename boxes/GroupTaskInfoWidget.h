#pragma once

// What the poll pane (boxes/GroupVoteInfoWidget.h) and the review pane
// (boxes/GroupReviewInfoWidget.h) share: the originator's avatar, name and state, refresh and
// close, the subject, who may see the results, the attachment rows, delete, the own feedback
// and the error line, with their look, the arrow keys that walk the window's list and the
// confirmation over the dim layer. The variants add their own controls and lay out the whole.
//
// User-interface thread only.

#include "boxes/GroupTaskPanes.h"
#include "files/CloudFileTypes.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>

class AttachmentDownloadWidget;
class AutoHideLabel;
class FlatTextarea;
class GroupTaskBox;
class GroupTaskInfo;
class GroupVoteInfoResultWidget;
class LinkButton;
class QLabel;
class ScrollableLabel;

// The originator's name point size for its length (16 on macOS whatever the length).
int fontSizeOfNicknameLength(int length, int platform);

class GroupTaskInfoWidget : public GroupTaskDetail {
    Q_OBJECT

public:
    // The variant's look and texts.
    struct Look {
        bool review = false; // the review's confirmation box and attachment rows
        double marginLeft = 0.;
        double marginTop = 0.;
        double marginRight = 0.;
        double avatarSize = 0.;
        double skip = 0.;
        double downloadHeight = 0.;
        double subjectMinHeight = 0.;
        double subjectMaxHeight = 0.;
        QString closeText;
        QString attachmentText;
        QString deleteText;
        QString feedbackPlaceholder;
    };

    // The note and tooltips of each audience (GroupTaskInfo::Visibility).
    struct AudienceTexts {
        QString selfNote;
        QString selfTipOriginator;
        QString selfTipOther;
        QString adminNote;
        QString adminTip;
        QString allNote;
        QString allTip;
    };

    void showError(const QString &text) override;

    bool resultsVisible() const { return _resultsVisible; }
    QLabel *visibilityNote() const { return _visibility; }
    AutoHideLabel *errorLine() const { return _error; }
    FlatTextarea *feedbackBox() const { return _feedback; }

public slots:
    void onVoteOptionBoxClosed();

protected:
    static constexpr int kFeedbackLimit = 300;

    GroupTaskInfoWidget(GroupTaskBox *host, const Look &look);

    // The group a confirmed action is sent to and checked against when OK is pressed.
    virtual QString actionGroup() const = 0;

    // Whether the own user created `task` and may see its results; the audience's note and
    // tooltip (empty for an unknown audience).
    void takeAudience(const GroupTaskInfo &task, const AudienceTexts &texts, QString &note,
                      QString &tip);
    // The originator's name, the state and the subject of `task`.
    void showHeader(const GroupTaskInfo &task, const QString &originatorName,
                    const QString &statusText);
    // One row per attachment of `task` (the record `id`), in its order.
    void showAttachments(const GroupTaskInfo &task, quint32 id, int rowWidth);
    void clearAttachments();
    // Places name, state, refresh and subject.
    void layoutHeader();
    // Places the attachment label and rows from `y` when there are any; the y below them.
    double layoutAttachments(double y);
    // Asks `question` over the dim layer; on OK runs `action` if the record it was asked about
    // is still the one shown in the same group.
    void confirm(const QString &question, std::function<void(const QString &, quint32)> action);
    // Shows a member list made over the dim layer, centred in the window.
    void showResultView(GroupVoteInfoResultWidget *view, int width, int height);
    // Saves an export under a name the user chooses; a failure shows in the error line.
    void exportFile(const QString &name, const QByteArray &content, const char *openFailed,
                    const char *writeFailed);

    // "<prefix> <first 50 characters of the subject, '/' as '_'>.<extension>".
    static QString exportName(const QString &prefix, const QString &subject,
                              const QString &extension);
    // The feedback export: a title line, then "<name>: <feedback>" for each known member with
    // a feedback (member node name and feedback pairs).
    static QByteArray feedbackExport(const QString &prefix, const QString &subject,
                                     const QList<QPair<QString, QString>> &feedbacks);

    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

    GroupTaskBox *_host;
    const Look _look;
    QLabel *_name;
    QLabel *_status;
    LinkButton *_refresh;
    LinkButton *_close;
    ScrollableLabel *_subject;
    QLabel *_visibility;
    QLabel *_attachmentLabel;
    LinkButton *_delete;
    QLabel *_feedbackTitle;
    FlatTextarea *_feedback;
    AutoHideLabel *_error;
    QMap<CloudFileKey, AttachmentDownloadWidget *> _rows;
    QList<CloudFileKey> _rowOrder;
    bool _resultsVisible = false;
    bool _originator = false;
};
