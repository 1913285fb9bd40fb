/*
 * Fades a panel in and out over its parent and turns drag events into a hover state and a drop
 * signal. Showing, hiding and hover changes aim _opacity and _textColor at new targets and start
 * the animation; animStep() moves both and, when _hiding is set, ends in hideFinish(). Enter,
 * leave and drop are passed to the parent, whose answer decides the drop, while moves are judged
 * here by the inner area alone. updateDragAreas() drives a pair of these panels from the kind of
 * drag.
 */
#include "chat/DragArea.h"

#include "lang/lang.h"
#include "ui/style/style_auto.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace {

// Straight to the parent's own drag handling, as a call: the application's drag routing
// would pass the parent by when it takes no drops itself, and would try its ancestors.
void deliver(QWidget *parent, QEvent *e) { static_cast<QObject *>(parent)->event(e); }

} // namespace

DragArea::DragArea(QWidget *parent)
    : TWidget(parent), _opacity(0), _textColor(st::dragColor->color), _shadow(st::boxShadow) {
    setMouseTracking(true);
    setAcceptDrops(true);
}

QRect DragArea::innerRect() const { return rect().marginsRemoved(st::dragPadding); }

void DragArea::setText(const QString &text, const QString &description) {
    _text = text;
    _description = description;
    update();
}

bool DragArea::overlaps(const QRect &globalRect) const {
    if (isHidden() || animating()) return false;
    // Global and local coordinates differ by a shift, so the size carries over. The whole
    // rectangle must fit; a partial overlap gives false.
    const QRect local(mapFromGlobal(globalRect.topLeft()), globalRect.size());
    return innerRect().contains(local);
}

void DragArea::setHovered(bool hovered) {
    // Moves arrive in a stream, so an unchanged hover must not restart the fade.
    if (_hovered == hovered) return;
    _hovered = hovered;
    _opacity.start(1);
    _textColor.start((_hovered ? st::dragDropColor : st::dragColor)->color);
    anim::start(this);
}

void DragArea::mouseMoveEvent(QMouseEvent *e) {
    // setHovered() aims the opacity at 1, which would work against a fade out.
    if (_hiding) return;
    setHovered(innerRect().contains(e->pos()));
}

void DragArea::dragEnterEvent(QDragEnterEvent *e) {
    if (QWidget *parent = parentWidget()) {
        QDragEnterEvent forwarded(mapToParent(e->pos()), e->possibleActions(), e->mimeData(),
                                  e->mouseButtons(), e->keyboardModifiers());
        deliver(parent, &forwarded);
    }
    // Accepted with no action, so that the moves keep coming and decide.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
}

void DragArea::dragMoveEvent(QDragMoveEvent *e) {
    setHovered(innerRect().contains(e->pos()));
    if (_hovered) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    }
}

void DragArea::dragLeaveEvent(QDragLeaveEvent *e) {
    if (QWidget *parent = parentWidget()) {
        QDragLeaveEvent forwarded;
        deliver(parent, &forwarded);
    }
    Q_UNUSED(e);
    // setHovered() would not do here: it returns early when the hover is already off and always
    // aims the opacity at 1, while a leave during a fade out has to keep it going to 0.
    _hovered = false;
    _opacity.start(_hiding ? 0 : 1);
    _textColor.start(st::dragColor->color);
    anim::start(this);
}

void DragArea::dropEvent(QDropEvent *e) {
    bool accepted = false;
    if (QWidget *parent = parentWidget()) {
        QDropEvent forwarded(mapToParent(e->pos()), e->possibleActions(), e->mimeData(),
                             e->mouseButtons(), e->keyboardModifiers());
        // Starts out ignored, so only a parent that accepts it explicitly takes the drop; with no
        // parent the drop is refused too.
        forwarded.ignore();
        deliver(parent, &forwarded);
        accepted = forwarded.isAccepted();
        if (accepted) e->setDropAction(forwarded.dropAction());
    }
    e->setAccepted(accepted);
    if (accepted) emit dropped(e->mimeData());
}

void DragArea::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (animating()) p.setOpacity(_opacity.current());

    const QRect inner = innerRect();
    _shadow.paint(p, inner, int(st::boxShadowShift));
    p.fillRect(inner, st::white->brush);

    p.setPen(_textColor.current());
    p.setFont(st::dragFont);
    const int dragHeight = int(st::dragHeight);
    // The two texts span a block of dragHeight centred in the widget: with a height of 400 and a
    // dragHeight of 100, the main text starts at 150 and the description's first line ends at 250.
    p.drawText(QRect(0, (height() - dragHeight) / 2, width(), st::dragFont->height),
               Qt::AlignTop | Qt::AlignHCenter, _text);
    p.setFont(st::dragSubfont);
    p.drawText(QRect(0, (height() + dragHeight) / 2 - st::dragSubfont->height, width(),
                     st::dragSubfont->height * 2),
               Qt::AlignTop | Qt::AlignHCenter, _description);
}

void DragArea::showStart() {
    // Without this, a fade out turned back here would still end in hideFinish().
    _hiding = false;
    show();
    _opacity.start(1);
    _textColor.start((_hovered ? st::dragDropColor : st::dragColor)->color);
    anim::start(this);
}

void DragArea::hideStart() {
    _hiding = true;
    _hovered = false;
    _opacity.start(0);
    _textColor.start(st::dragColor->color);
    anim::start(this);
}

void DragArea::hideFinish() {
    hide();
    _hiding = false;
    _hovered = false;
    _textColor = anim::cvalue(st::dragColor->color);
}

void DragArea::fastHide() {
    if (animating()) anim::stop(this);
    _opacity = anim::fvalue(0, 0);
    hide();
}

bool DragArea::animStep(double ms) {
    const double dt = anim::progress(ms, st::dropdownDef.duration);
    bool goOn = true;
    if (dt >= 1) {
        _opacity.finish();
        _textColor.finish();
        if (_hiding) hideFinish();
        goOn = false;
    } else {
        _opacity.update(dt, anim::linear);
        _textColor.update(dt, anim::linear);
    }
    update();
    return goOn;
}

void updateDragAreas(DragArea *document, DragArea *photo, DragState state) {
    switch (state) {
    case DragState::None:
        // The texts are left alone, so each panel keeps its wording while it fades out.
        document->otherLeave();
        photo->otherLeave();
        break;
    case DragState::Files:
        document->setText(lang(lng_drag_files_here), lang(lng_drag_to_send_files));
        document->otherEnter();
        // Gone at once instead of faded, so it does not linger beside the panel that is shown.
        photo->fastHide();
        break;
    case DragState::PhotoFiles:
        document->setText(lang(lng_drag_images_here), lang(lng_drag_to_send_no_compression));
        photo->setText(lang(lng_drag_photos_here), lang(lng_drag_to_send_quick));
        document->otherEnter();
        photo->otherEnter();
        break;
    case DragState::Image:
        photo->setText(lang(lng_drag_images_here), lang(lng_drag_to_send_quick));
        document->fastHide();
        photo->otherEnter();
        break;
    }
}
