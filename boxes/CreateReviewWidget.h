#pragma once

// The create form of the review window. It holds up to 50 subjects, each with its text, who may
// see the results and up to 5 attachments (the poll form's upload rows), and one list of up to
// 20 score indexes that every subject shares (a name and a range "low-high" of whole numbers up
// to 100 or single letters; a lone blank row means no indexes). A new form holds one subject
// and one index row.
//
// OK checks the group, then every subject's attachments, every subject's text and the indexes,
// in that order, and shows the first problem. It then creates the subjects one after another:
// it sends the first, covers the entries ("Sending...") until the outcome arrives, and on
// success queries the new review, records the files sent with it as its attachments' local
// copies, removes the subject and submits again (all checks once more) until none is left; then
// it resets and closes. A failure stops the chain with the failed subject first in the form.
// Outcomes count only for the window's group and the request the form sent last, once.
//
// User-interface thread only.

#include "boxes/CreateUploadFileWidget.h"
#include "boxes/GroupTaskFormFrame.h"
#include "ui/widgets/twidget.h"

#include <QList>
#include <QPair>
#include <QString>

class FlatTextarea;
class GroupTaskBox;
class ImageButton;
class LinkButton;
class PlainShadow;
class QLabel;
class RadioVoteTypeBtn;
class CreateReviewWidget;
class CreateReviewWidgetInner;
class CreateReviewWidgetScore;

// One index row: its name and the two bounds of its range. The bounds correct themselves while
// typed: a number loses its leading zeros, and anything that is neither a number nor a letter,
// or does not match the kind of the other bound, is cleared.
class CreateReviewWidgetScoreItem : public TWidget {
    Q_OBJECT

public:
    CreateReviewWidgetScoreItem(QWidget *section, bool canDelete);

    bool canDelete() const { return _canDelete; }
    void setNameFocus();
    // The trimmed name.
    QString nameText() const;
    // "low-high" of the trimmed bounds ("-" when both are empty).
    QString score() const;
    // The problem of the range, empty when it is valid; the failing bound gets the focus.
    QString checkScoreValid();

    static bool _checkIsScoreNumber(const QString &text);
    static bool _checkIsScoreLevel(const QString &text);

    FlatTextarea *nameField() const { return _name; }
    FlatTextarea *lowField() const { return _low; }
    FlatTextarea *highField() const { return _high; }
    ImageButton *deleteButton() const { return _delete; }
    // Where the bounds start in the row.
    int rangeX() const;

signals:
    void deleteClick();
    void nextFocus();

public slots:
    void onNameTabbed();
    void onLowScoreTabbed();
    void onHighScoreTabbed();
    void onLowScoreChanged();
    void onHighScoreChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void correctBound(FlatTextarea *own, FlatTextarea *other);
    int rangeWidth() const;
    int nameWidth() const;

    bool _canDelete;
    FlatTextarea *_name;
    FlatTextarea *_low;
    QLabel *_dash;
    FlatTextarea *_high;
    ImageButton *_delete;
};

// The index rows every subject of the form shares, under "Review score: (option)".
class CreateReviewWidgetScore : public TWidget {
    Q_OBJECT

public:
    static constexpr int kMaxScores = 20;

    explicit CreateReviewWidgetScore(CreateReviewWidgetInner *content);

    // Back to one row that cannot be deleted.
    void reset();
    int recountHeight(int width);
    // The first problem of the rows, empty when they can be sent.
    QString tCheckScore();
    // (name, range) of every named row, in order.
    QList<QPair<QString, QString>> scores() const;

    QList<CreateReviewWidgetScoreItem *> items() const { return _items; }
    // Where the rows start (the column of the form's entries).
    int rowsX() const;

public slots:
    void onAddScore();
    void onNextFocus();
    void onDeleteClick();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    CreateReviewWidgetScoreItem *appendRow(bool canDelete);
    void layout();

    CreateReviewWidgetInner *_content;
    QLabel *_title;
    QLabel *_option;
    QLabel *_nameHead;
    QLabel *_scoreHead;
    QList<CreateReviewWidgetScoreItem *> _items;
    LinkButton *_add;
};

// The values of one create request.
struct CreateReviewParam {
    QString subject;
    QList<QPair<QString, QString>> attachments; // (file name, cloud URL)
    int visibleType = 0;
};

// One subject: its text, who may see the results, its attachments.
class CreateReviewWidgetSubject : public TWidget {
    Q_OBJECT

public:
    static constexpr int kMaxFiles = 5;

    CreateReviewWidgetSubject(CreateReviewWidgetInner *content, bool canDelete);

    QString subjectText() const;
    void setSubjectFocus();
    // 0 "Only yourself", 1 "Admins and owner", 2 "All".
    int visibleType() const;
    bool canDelete() const { return _canDelete; }
    void setCanDelete(bool canDelete);
    // Empties the text and drops the attachments (their uploads are cancelled).
    void reset();
    int recountHeight(int width);
    // The first attachment not uploaded yet or failed, empty when all are uploaded.
    QString checkUpload() const;
    QList<CreateUploadFileWidget::CreateUploadFileKeys> uploadKeys() const;

    FlatTextarea *subjectField() const { return _subject; }
    ImageButton *deleteButton() const { return _delete; }
    QList<CreateUploadFileWidget *> uploads() const { return _uploads; }

signals:
    void deleteClick();

public slots:
    void onUploadFileClick();
    void onDeleteUpload();
    void onSelectSelfScan();
    void onSelectOwnerAdminScan();
    void onSelectAllScan();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void selectScan(int which);
    void layout();

    bool _canDelete;
    CreateReviewWidgetInner *_content;
    QLabel *_title;
    FlatTextarea *_subject;
    QLabel *_scanLabel;
    RadioVoteTypeBtn *_scan[3];
    QLabel *_fileLabel;
    LinkButton *_upload;
    QList<CreateUploadFileWidget *> _uploads;
    ImageButton *_delete;
};

// The scrolled content: the subjects, the add-subject link, a band, the score section.
class CreateReviewWidgetInner : public TWidget {
    Q_OBJECT

public:
    static constexpr int kMaxSubjects = 50;

    explicit CreateReviewWidgetInner(CreateReviewWidget *frame);

    void showError(const QString &text);
    void raiseUp();

    // One empty subject and one blank index row.
    void cireset();
    void updateSize();
    void recountHeight();
    // Lays the content out anew (every position and the height).
    void relayout();

    bool hasSubject() const { return !_subjects.isEmpty(); }
    QString checkUpload() const;
    QString checkSubject();
    QString checkScore();
    QList<QPair<QString, QString>> scores() const;
    CreateReviewParam subjectParams() const;
    QList<CreateUploadFileWidget::CreateUploadFileKeys> subjectUploadKeys() const;
    // Deletes the first subject; whether subjects remain (a new empty one comes when none does).
    bool removeFirstSubject();
    void _deleteSubject(CreateReviewWidgetSubject *subject);

    QList<CreateReviewWidgetSubject *> subjects() const { return _subjects; }
    CreateReviewWidgetScore *scoreSection() const { return _score; }
    // The x where the entries of subjects and index rows start.
    int entryX() const;

public slots:
    void onAddNewSubject();
    void onDeleteSubject();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    CreateReviewWidgetSubject *appendSubject(bool canDelete);

    CreateReviewWidget *_frame;
    int _lastWidth = 0;
    int _lastHeight = 0;
    QList<CreateReviewWidgetSubject *> _subjects;
    LinkButton *_addSubject;
    PlainShadow *_band;
    CreateReviewWidgetScore *_score;
};

class CreateReviewWidget : public GroupTaskFormFrame {
    Q_OBJECT

public:
    explicit CreateReviewWidget(GroupTaskBox *window);

    void reset() override { creset(); }
    void creset();
    void setSubmitEnabled(bool enabled) override;
    QList<UploadKey> uploadKeys() const override;

    CreateReviewWidgetInner *inner() const { return _inner; }
    QLabel *sendingLabel() const { return _sending; }
    QWidget *cover() const { return _cover; }
    // Whether a creation is on its way (the form waits for its outcome).
    bool sending() const { return !_requestId.isEmpty(); }

public slots:
    void onClosed();
    void onCreate();
    void onCreateReviewResult(bool flag, QString groupName, QString createID,
                              unsigned long long reviewID, QString info);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    CreateReviewWidgetInner *_inner;
    QLabel *_sending;
    QWidget *_cover;
    // The files sent with the request in flight: only they become the new review's local
    // copies.
    QList<CreateUploadFileWidget::CreateUploadFileKeys> _sentUploads;
};
