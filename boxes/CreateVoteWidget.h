#pragma once

// The create form of the poll window: a subject, 2 to 15 option rows (the first two cannot be
// removed), single or multiple choice with the largest number a voter may pick, who may see
// the results, and up to 5 attachments that upload as soon as they are picked. Submit checks
// the entries in a fixed order and shows the first problem for 3 seconds; otherwise it sends
// one creation with the kept (trimmed, non-empty) options and waits for the window to hand it
// the outcome. Cancel, the close button and a success reset everything but the visibility.
//
// User-interface thread only.

#include "boxes/CreateUploadFileWidget.h"
#include "boxes/GroupTaskFormFrame.h"
#include "ui/widgets/twidget.h"

#include <QList>
#include <QString>
#include <QStringList>

class BoxButton;
class FlatTextarea;
class GroupTaskBox;
class ImageButton;
class LinkButton;
class QLabel;
class RadioVoteTypeBtn;
class CreateVoteWidget;

class CreateOptionWidget : public TWidget {
    Q_OBJECT

public:
    CreateOptionWidget(QWidget *parent, bool closable);

    void setTextAreaPH(const QString &placeholder);
    QString optionText() const;
    FlatTextarea *field() const { return _field; }
    bool closable() const { return _closable; }

signals:
    void closed();
    void tabbed();

public slots:
    void onClose();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    FlatTextarea *_field;
    ImageButton *_close;
    bool _closable;
};

class CreateVoteWidgetInner : public TWidget {
    Q_OBJECT

public:
    static constexpr int kMaxOptions = 15;
    static constexpr int kMaxFiles = 5;

    explicit CreateVoteWidgetInner(CreateVoteWidget *frame);

    void reset();
    void initOptionList();
    void addNewOption(int index, bool relayout);
    void showError(const QString &text);
    QString subjectText() const;
    QStringList optionList() const;
    unsigned maxSelectCount() const;
    int visibleType() const;
    void recountHeight();
    QString checkUpload() const;
    QList<CreateUploadFileWidget::CreateUploadFileKeys> uploadKeys() const;

    FlatTextarea *subjectField() const { return _subject; }
    QList<CreateOptionWidget *> rows() const { return _rows; }
    FlatTextarea *countField() const { return _count; }
    QList<CreateUploadFileWidget *> uploads() const { return _uploads; }
    bool multiple() const;
    // The dialog filter of the file pick.
    static QString fileFilter();

public slots:
    void onAddNewOption();
    void onDeleteOption();
    void onNextOption();
    void onSelectSingle();
    void onSelectMulti();
    void onVoteSelectCountChange();
    void onSelectSelfScan();
    void onSelectOwnerAdminScan();
    void onSelectAllScan();
    void onUploadFileClick();
    void onDeleteUpload();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void layout();
    void selectScan(int which);

    CreateVoteWidget *_frame;
    QLabel *_subjectTitle;
    FlatTextarea *_subject;
    QLabel *_optionsTitle;
    QList<CreateOptionWidget *> _rows;
    LinkButton *_add;
    QLabel *_modeLabel;
    RadioVoteTypeBtn *_single;
    RadioVoteTypeBtn *_multi;
    QLabel *_countLabel;
    FlatTextarea *_count;
    QLabel *_countSuffix;
    QLabel *_scanLabel;
    RadioVoteTypeBtn *_scan[3];
    QLabel *_fileLabel;
    LinkButton *_upload;
    QList<CreateUploadFileWidget *> _uploads;
};

class CreateVoteWidget : public GroupTaskFormFrame {
    Q_OBJECT

public:
    explicit CreateVoteWidget(GroupTaskBox *window);

    void reset() override;
    void scrollToEnd();
    void setSubmitEnabled(bool enabled) override;
    QString getVoteId() const { return _requestId; }
    QList<UploadKey> uploadKeys() const override;

    CreateVoteWidgetInner *inner() const { return _inner; }
    BoxButton *submitButton() const { return _submit; }

public slots:
    void onClosed();
    void onCreate();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    CreateVoteWidgetInner *_inner;
    QLabel *_sending;
};
