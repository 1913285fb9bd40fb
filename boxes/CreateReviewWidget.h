#pragma once

// The create form of the review window: up to 50 subjects, each with its text, who may see
// the results, up to 20 score index rows (a name and a range "low-high" of whole numbers up to
// 100 or single letters) and up to 5 attachments (the poll form's upload rows). OK checks
// every subject, then creates them one after another: each success queries the new review
// (which tops the window's list), records the creator's files as its attachments' local copies
// and removes the subject; after the last the form resets and closes. A failure keeps that
// subject and the ones after it. Outcomes count only for the window's group and the request the
// form sent last, once: a late or repeated outcome changes nothing.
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
class QLabel;
class RadioVoteTypeBtn;
class CreateReviewWidget;

// One score index row: its name and the two bounds of its range.
class CreateReviewScoreItem : public TWidget {
    Q_OBJECT

public:
    CreateReviewScoreItem(QWidget *parent, bool closable);

    FlatTextarea *nameField() const { return _name; }
    FlatTextarea *lowField() const { return _low; }
    FlatTextarea *highField() const { return _high; }
    bool isBlank() const;
    // The problem of the row, empty when it is fine; the failing field gets the focus.
    QString check();
    // (name, "low-high").
    QPair<QString, QString> scores() const;
    // Where the bounds start in the row, and the width of each.
    int rangeX() const;
    int rangeWidth() const;

signals:
    void closed();

public slots:
    void onBoundChanged();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    int nameWidth() const;

    FlatTextarea *_name;
    FlatTextarea *_low;
    FlatTextarea *_high;
    ImageButton *_close;
};

// One subject of the form with its visibility, index rows and attachments.
class CreateReviewSubject : public TWidget {
    Q_OBJECT

public:
    static constexpr int kMaxItems = 20;
    static constexpr int kMaxFiles = 5;

    CreateReviewSubject(CreateReviewWidget *form, QWidget *parent);

    FlatTextarea *subjectField() const { return _subject; }
    QList<CreateReviewScoreItem *> items() const { return _items; }
    QList<CreateUploadFileWidget *> uploads() const { return _uploads; }
    int visibleType() const;
    void setDeletable(bool deletable);
    // The problem of the subject, empty when it can be sent.
    QString check();
    QList<QPair<QString, QString>> indexes() const;
    QList<CreateUploadFileWidget::CreateUploadFileKeys> uploadKeys() const;
    int layoutHeight();

signals:
    void removeRequested();
    void relayout();

public slots:
    void onAddItem();
    void onDeleteItem();
    void onUploadFileClick();
    void onDeleteUpload();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    CreateReviewWidget *_form;
    QLabel *_subjectTitle;
    FlatTextarea *_subject;
    LinkButton *_remove;
    QLabel *_scanLabel;
    RadioVoteTypeBtn *_scan[3];
    QLabel *_scoreTitle;
    QLabel *_nameHeader;
    QLabel *_scoreHeader;
    QList<CreateReviewScoreItem *> _items;
    LinkButton *_addItem;
    QLabel *_fileLabel;
    LinkButton *_upload;
    QList<CreateUploadFileWidget *> _uploads;
};

class CreateReviewWidget : public GroupTaskFormFrame {
    Q_OBJECT

public:
    static constexpr int kMaxSubjects = 50;

    explicit CreateReviewWidget(GroupTaskBox *window);

    void reset() override;
    void setSubmitEnabled(bool enabled) override;
    QList<UploadKey> uploadKeys() const override;

    QList<CreateReviewSubject *> subjects() const { return _subjects; }
    // Whether a creation is on its way (the form waits for its outcome).
    bool sending() const { return !_requestId.isEmpty(); }

public slots:
    void onAddSubject();
    void onClosed();
    void onCreate();
    void onCreateReviewResult(bool ok, QString group, QString createId, qulonglong reviewId,
                              QString info);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutSubjects();
    void sendFirst();

    TWidget *_inner;
    QList<CreateReviewSubject *> _subjects;
    LinkButton *_addSubject;
};
