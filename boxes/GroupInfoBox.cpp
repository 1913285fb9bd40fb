/*
 * Drives a box that collects a photo and a name and hands both, with the group identifier, to the
 * next box. The constructor builds the fields and buttons and connects them, and from then on
 * input arrives through slots: the photo square leads to a file dialog and a crop box, and Enter
 * or the next button leads to onNext. Hover state, animation value and small pixmap are shared by
 * the mouse handlers and paintEvent. Layout runs from updateMaxHeight, which fixes the height, to
 * resizeEvent, which places the children.
 */
#include "boxes/GroupInfoBox.h"

#include "boxes/ContactsBox.h"
#include "boxes/PeerSelectBox.h"
#include "boxes/PhotoCropBox.h"
#include "boxes/SecretBoxParts.h"
#include "core/imagereader.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "protocol/JidNames.h"
#include "session/login/sessionstate.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/inputs/inputarea.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/text/textsending.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"

#include <QCursor>
#include <QMouseEvent>

namespace {

QString groupInfoPlaceholder(CreatingGroupType kind) {
    if (kind == CreatingNewGroup) return lang(lng_dlg_new_group_name);
    // Every other kind is a conference text; a channel takes the video one.
    return kind == CreatingVoiceConference ? lang(lng_voip_new_voice_conference)
                                           : lang(lng_voip_new_video_conference);
}

} // namespace

// The group pointer is just kept and passed on to ContactsBox for the conference kinds; nothing
// here reads through it. The back flag changes the cancel button's text and nothing else, since
// the button closes this box either way.
GroupInfoBox::GroupInfoBox(CreatingGroupType kind, bool back, Xmpp::Group *group)
    : AbstractBox(st::boxWideWidth),
      _kind(kind),
      _group(group),
      _a_photoOver(animFunc(this, &GroupInfoBox::animStep_photoOver)),
      _title(new InputField(this, st::defaultInputField, groupInfoPlaceholder(kind))),
      _description(
          new InputArea(this, st::newGroupDescription, lang(lng_create_group_description))),
      _next(new BoxButton(this,
                          kind == CreatingNewChannel ? lang(lng_create_group_create)
                                                     : lang(lng_create_group_next),
                          st::defaultBoxButton)),
      _cancel(new BoxButton(this, back ? lang(lng_create_group_back) : lang(lng_cancel),
                            st::cancelBoxButton)) {
    // A channel keeps an empty identifier, as its kind never reaches a box that would create
    // something under it.
    if (kind != CreatingNewChannel) _groupIdentifier = Xmpp::Utils::newGroupName(Xmpp::selfName());
    setMouseTracking(true);
    _title->setMaxLength(255);
    _description->setMaxLength(120);
    // The description gets its width before updateMaxHeight reads its height, because wrapping can
    // change the height. The resized signal is connected further down, so this first resize does
    // not reach onDescriptionResized.
    _description->resize(width() - st::boxPadding.left() - st::newGroupInfoPadding.left() -
                             st::boxPadding.right(),
                         _description->height());
    // Reads the height of the next button as well, so it must come after the children exist.
    updateMaxHeight();
    connect(_description, &InputArea::resized, this, &GroupInfoBox::onDescriptionResized);
    connect(_description, &InputArea::submitted, this, [this](bool) { onNext(); });
    connect(_description, &InputArea::cancelled, this, &AbstractBox::onClose);
    connect(_title, &InputField::submitted, this, [this](bool) { onNameSubmit(); });
    connect(_title, &InputField::changed, this, &GroupInfoBox::onTitleChanged);
    connect(_next, &Button::clicked, this, &GroupInfoBox::onNext);
    connect(_cancel, &Button::clicked, this, &AbstractBox::onClose);
    prepare();
}

QRect GroupInfoBox::photoRect() const {
    return myrtlrect(st::boxPadding.left() + st::newGroupInfoPadding.left(),
                     st::boxPadding.top() + st::newGroupInfoPadding.top(), st::newGroupPhotoSize,
                     st::newGroupPhotoSize);
}

void GroupInfoBox::setInnerFocus() { _title->setFocus(); }

void GroupInfoBox::showDone() { _title->setFocus(); }

void GroupInfoBox::hideAll() {
    _title->hide();
    _description->hide();
    _cancel->hide();
    _next->hide();
    AbstractBox::hideAll();
}

void GroupInfoBox::showAll() {
    _title->show();
    _description->setVisible(_kind == CreatingNewChannel);
    _cancel->show();
    _next->show();
    AbstractBox::showAll();
}

// Adds up the photo square, the paddings and the button row, plus the description for a channel.
// It has to run again whenever the description grows or shrinks, otherwise the buttons, which
// resizeEvent places from the bottom edge, would not make room for it.
void GroupInfoBox::updateMaxHeight() {
    int height = st::boxPadding.top() + st::newGroupInfoPadding.top() + st::newGroupPhotoSize +
                 st::boxPadding.bottom() + st::newGroupInfoPadding.bottom() +
                 st::boxButtonPadding.top() + _next->height() + st::boxButtonPadding.bottom();
    if (_kind == CreatingNewChannel) {
        height += st::newGroupDescriptionPadding.top() + _description->height() +
                  st::newGroupDescriptionPadding.bottom();
    }
    setMaxHeight(height);
}

// The title takes what is left to the right of the photo. With a width of 400, left 30, right
// padding 20, photo 80 and name offset 10 it becomes 400 - 30 - 20 - 90 = 260 wide and starts at
// 120.
void GroupInfoBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    const int left = st::boxPadding.left() + st::newGroupInfoPadding.left();
    const int top = st::boxPadding.top() + st::newGroupInfoPadding.top();
    _title->resize(width() - left - st::boxPadding.right() -
                       (st::newGroupPhotoSize + st::newGroupNamePosition.x()),
                   _title->height());
    _title->moveToLeft(left + st::newGroupPhotoSize + st::newGroupNamePosition.x(),
                       top + st::newGroupNamePosition.y(), width());
    _description->moveToLeft(
        left, top + st::newGroupPhotoSize + st::newGroupDescriptionPadding.top(), width());
    // The next button goes first: the cancel button is placed from its width and its y, so the two
    // stay on one line even when a translation makes the first one wider.
    _next->moveToRight(st::boxButtonPadding.right(),
                       height() - st::boxButtonPadding.bottom() - _next->height(), width());
    _cancel->moveToRight(st::boxButtonPadding.right() + _next->width() +
                             st::boxButtonPadding.left(),
                         _next->y(), width());
}

void GroupInfoBox::mouseMoveEvent(QMouseEvent *e) { updateSelected(e->globalPos()); }

// A leave event carries no position here, so the cursor is asked for directly.
void GroupInfoBox::leaveEvent(QEvent *) { updateSelected(QCursor::pos()); }

// The hover state is refreshed before it is tested, because a press can arrive without a move
// before it, for example when the box has just appeared under a resting cursor.
void GroupInfoBox::mousePressEvent(QMouseEvent *e) {
    updateSelected(e->globalPos());
    if (_photoOverState) onPhoto();
}

// Starts the fade on a change of state, not on each move, so moving within the square does not
// restart it. Once a photo is chosen there is no background to fade, and just the state and the
// cursor follow the mouse.
void GroupInfoBox::updateSelected(const QPoint &cursorGlobalPosition) {
    const bool over = photoRect().contains(mapFromGlobal(cursorGlobalPosition));
    if (over != _photoOverState) {
        _photoOverState = over;
        if (_photoSmall.isNull()) {
            _photoOver.start(over ? 1. : 0.);
            _a_photoOver.start();
        }
    }
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Takes the milliseconds since the start and returns whether the animation should go on. With a
// duration of 200, 50 ms gives dt 0.25 and a linear step; at 200 ms or later the value is set to
// its exact end and the result is false.
bool GroupInfoBox::animStep_photoOver(double ms) {
    const double dt = ms / st::setPhotoDuration;
    bool result = true;
    if (dt >= 1) {
        _photoOver.finish();
        result = false;
    } else {
        _photoOver.update(dt, anim::linear);
    }
    update(photoRect());
    return result;
}

void GroupInfoBox::paintEvent(QPaintEvent *e) {
    Painter p(this);
    // When the base class reports that it has done the painting, nothing of this box's own content
    // may be drawn over it.
    if (paint(p)) return;
    const QRect photo = photoRect();
    if (photo.intersects(e->rect())) {
        if (_photoSmall.isNull()) {
            const double o = _photoOver.current();
            QColor back = st::newGroupPhotoBg->color;
            if (o >= 1) {
                back = st::newGroupPhotoBgOver->color;
            } else if (o > 0) {
                // A linear mix per colour channel: at o = 0.25 the result is three quarters of the
                // normal colour and one quarter of the hover colour. The two ends are handled
                // apart and use the style colours unmixed.
                const QColor over = st::newGroupPhotoBgOver->color;
                back = QColor::fromRgbF(back.redF() * (1. - o) + over.redF() * o,
                                        back.greenF() * (1. - o) + over.greenF() * o,
                                        back.blueF() * (1. - o) + over.blueF() * o);
            }
            p.fillRect(photo, back);
            p.drawSprite(photo.topLeft() + st::newGroupPhotoIconPosition, st::newGroupPhotoIcon);
        } else {
            p.drawPixmap(photo.topLeft(), _photoSmall);
        }
        // A repaint that lies wholly inside the square, such as a step of the hover fade, cannot
        // touch the error line and ends here.
        if (photo.contains(e->rect())) return;
    }
    paintBoxErrorLine(
        p, QRect(_title->x(), _title->y() + _title->height(), _title->width(), st::introErrHeight),
        _error, style::al_center);
}

// Cancelling the dialog leaves the current photo alone. The extensions are joined into one
// pattern, so entries .jpg and .png give "(*.jpg *.png)"; each entry therefore has to bring its
// own dot.
void GroupInfoBox::onPhoto() {
    QStringList extensions = cImgExtensions();
    const QString filter = QStringLiteral("Image files (*") +
                           extensions.join(QStringLiteral(" *")) + QStringLiteral(");;") +
                           cFileFilterAll();
    QString file;
    QByteArray content;
    if (!filedialogGetOpenFile(file, content, lang(lng_choose_images), filter)) return;
    QImage img;
    // File content, when the dialog delivers it, wins over the path. If both are empty the image
    // stays null and the check below ends the call.
    if (!content.isEmpty()) img = App::readImage(content, nullptr, true);
    else if (!file.isEmpty()) img = App::readImage(file, nullptr, true);
    // Unreadable pictures and strips longer than ten times their width leave the photo as it
    // was, without a word: the crop box could not show a square of them.
    if (img.isNull() || img.width() > 10 * img.height() || img.height() > 10 * img.width()) return;
    auto *crop = new PhotoCropBox(img, _groupIdentifier, false);
    connect(crop, &PhotoCropBox::ready, this, &GroupInfoBox::onPhotoReady);
    Ui::replaceLayer(crop, false, false, false);
}

// Keeps the full picture for the next box and a reduced one for painting. With a square of 80 and
// a factor of 2 the pixmap is 160 pixels wide, and the device pixel ratio makes it cover 80 again.
// The aspect ratio is ignored, so the image must already be square or it would be distorted.
void GroupInfoBox::onPhotoReady(const QImage &img) {
    _photo = img;
    const int side = st::newGroupPhotoSize * cIntRetinaFactor();
    _photoSmall = QPixmap::fromImage(
        img.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), Qt::ColorOnly);
    _photoSmall.setDevicePixelRatio(cRetinaFactor());
    update(photoRect());
}

void GroupInfoBox::refuseName() {
    _title->setFocus();
    _title->showError();
}

// Enter in the title goes on to the description where that field is shown, and otherwise acts like
// the next button. An empty name is refused first, so focus never moves past it.
void GroupInfoBox::onNameSubmit() {
    if (_title->getLastText().trimmed().isEmpty()) {
        refuseName();
    } else if (_description->isHidden()) {
        onNext();
    } else {
        _description->setFocus();
    }
}

// Works on the prepared text, not on the raw field, so the checks see exactly the name that is
// handed on.
void GroupInfoBox::onNext() {
    QList<EntityInText> entities;
    const QString name = prepareTextWithEntities(_title->getLastText(), entities, 0);
    if (name.isEmpty()) {
        refuseName();
        return;
    }
    // The field itself accepts 255 characters, so this is where the limit takes effect. The size
    // counts UTF-16 units: eight emoji of two units each make 16 and are refused, seven make 14
    // and pass.
    if (name.size() > kMaxNameLength) {
        _error = lang(lng_create_group_title_toolong);
        refuseName();
        update();
        return;
    }
    switch (_kind) {
    case CreatingNewGroup:
        Ui::replaceLayer(
            new CreateGroupPeerSelectBox(_groupIdentifier, name, _photo, st::boxWideWidth), false,
            false, false);
        break;
    case CreatingVoiceConference:
    case CreatingVideoConference:
        Ui::replaceLayer(new ContactsBox(_groupIdentifier, name, _photo, _kind, _group), false,
                         false, false);
        break;
    case CreatingNewChannel:
        // Channels are not made from here: the name is checked and nothing follows.
        break;
    }
}

// The message belongs to the refused name, so the first edit removes it; without a message no
// repaint is needed.
void GroupInfoBox::onTitleChanged() {
    if (_error.isEmpty()) return;
    _error.clear();
    update();
}

void GroupInfoBox::onDescriptionResized() {
    updateMaxHeight();
    update();
}

LayeredWidget *newGroupInfoBox() { return new GroupInfoBox(CreatingNewGroup, false, nullptr); }
