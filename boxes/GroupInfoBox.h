#pragma once

// The first step of a new group or conference: a photo square and the name (for a conference
// its subject), then the next box in this one's place on the layer: the member picker for a
// group, the conference member chooser for a conference. Nothing is sent from here: the name
// is checked (not empty, at most 15 UTF-16 units after trimming), the photo cropped square,
// and the identifier "<own name>_<ms>" made once at construction, so going back and forth
// keeps it. The box waits hidden under the next one and comes back unchanged.
//
// The channel kind shows a description field and "Create", whose press checks the name and
// goes no further: channels are not made from the desktop.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/boxes/AbstractBox.h"

#include <QImage>
#include <QPixmap>

class BoxButton;
class InputArea;
class InputField;

namespace Xmpp {
class Group;
}

enum CreatingGroupType {
    CreatingNewGroup = 1,
    CreatingNewChannel = 2,
    CreatingVoiceConference = 3,
    CreatingVideoConference = 4,
};

class GroupInfoBox : public AbstractBox {
    Q_OBJECT

public:
    // A name longer than this (UTF-16 units, trimmed) is refused.
    static constexpr int kMaxNameLength = 15;

    GroupInfoBox(CreatingGroupType kind, bool back, Xmpp::Group *group);

    CreatingGroupType kind() const { return _kind; }
    const QString &groupIdentifier() const { return _groupIdentifier; }
    const QString &errorText() const { return _error; }
    const QImage &photo() const { return _photo; }
    const QPixmap &photoPreview() const { return _photoSmall; }
    QRect photoRect() const;
    InputField *nameField() const { return _title; }
    InputArea *descriptionField() const { return _description; }
    BoxButton *nextButton() const { return _next; }
    BoxButton *cancelButton() const { return _cancel; }
    double photoHover() const { return _photoOver.current(); }

    void setInnerFocus() override;

public slots:
    void onPhoto();
    void onPhotoReady(const QImage &img);
    void onNext();
    void onNameSubmit();
    void onTitleChanged();
    void onDescriptionResized();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    bool animStep_photoOver(double ms);
    void updateMaxHeight();
    void updateSelected(const QPoint &cursorGlobalPosition);
    void refuseName();

    CreatingGroupType _kind;
    Xmpp::Group *_group;
    anim::fvalue _photoOver = anim::fvalue(0., 0.);
    Animation _a_photoOver;
    bool _photoOverState = false;
    InputField *_title;
    InputArea *_description;
    QImage _photo;
    QPixmap _photoSmall;
    BoxButton *_next;
    BoxButton *_cancel;
    QString _groupIdentifier;
    QString _error;
};

// The box the main window opens for "Create new group" (kind CreatingNewGroup, "Cancel", no
// group), which the program registers for the window's onShowNewGroup.
LayeredWidget *newGroupInfoBox();
