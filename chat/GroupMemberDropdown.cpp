/*
 * Lays out, paints and slides the member panel. recount() derives the panel's height from the
 * grid's and gives it a resting place at y = 0; showStart() and hideStart() start a run of the
 * fade, and animStep() adds the slide to it frame by frame. A click on a tile travels from the
 * grid through onMemberChosen() to the card, whose own signal leaves as chosen(). The fade's
 * hiding state is shared: while it is set, the event filter lets events pass and a second
 * hideStart() does nothing.
 */
#include "chat/GroupMemberDropdown.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "chat/MessageField.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupplacement.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>

#include <cmath>

GroupMemberInnerToggle::GroupMemberInnerToggle(QWidget *parent)
    : FlatButton(parent, QString(), st::collapseButton) {
    resize(int(st::groupMemberInnerToggleWidth), int(st::groupMemberInnerToggleHeight));
}

void GroupMemberInnerToggle::paintEvent(QPaintEvent *) {
    Painter p(this);
    App::roundRect(p, rect(), App::msgServiceBg(), App::ServiceBgCorners);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    p.setPen(pen);
    // The chevron's points are in unscaled units and go through convertScale(), so the drawing
    // follows the interface scale.
    const auto at = [](int x, int y) { return QPoint(convertScale(x), convertScale(y)); };
    p.drawLine(at(35, 6), at(40, 4));
    p.drawLine(at(40, 4), at(45, 6));
}

// The callback given to the fade uses _scroll, which is ready by then because it is declared
// before _fade. The card has no parent widget, so it is a window of its own and is moved in screen
// coordinates.
GroupMemberDropdown::GroupMemberDropdown(QWidget *parent)
    : TWidget(parent),
      _scroll(new ScrollArea(this, st::mentionScroll, true)),
      _inner(new GroupMemberInner(this)),
      _toggle(new GroupMemberInnerToggle(this)),
      _card(nullptr),
      _fade(this, this, [this](bool shown) { _scroll->setVisible(shown); }) {
    _scroll->setWidget(_inner);
    _card.resize(int(st::groupMemberQuickInfoWidth), int(st::groupMemberQuickInfoHeight));
    _card.hide();
    connect(_inner, &GroupMemberInner::chosen, this, &GroupMemberDropdown::onMemberChosen);
    connect(&_card, &QuickMemberInfo::chosen, this, &GroupMemberDropdown::chosen);
    connect(_toggle, &Button::clicked, this, &GroupMemberDropdown::hideStart);
    connect(_scroll, &ScrollArea::geometryChanged, _inner,
            &GroupMemberInner::onParentGeometryChanged);
    // Nothing here takes the focus on a click: it stays in the message field, whose Up and Down
    // keys eventFilter() needs.
    setFocusPolicy(Qt::NoFocus);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setFocusPolicy(Qt::NoFocus);
    recount(false);
}

GroupMemberDropdown::~GroupMemberDropdown() {
    _scroll->takeWidget();
    delete _inner;
}

void GroupMemberDropdown::setGroup(Xmpp::Group *group) {
    if (!group) return;
    _inner->clearGroup();
    _group = group;
    _inner->setGroup(group);
    recount(false);
}

void GroupMemberDropdown::clearGroup() {
    _inner->clearGroup();
    _group = nullptr;
}

// One list is watched at a time; null ends the watching. The old list loses the filter first, so
// its events no longer pass through here.
void GroupMemberDropdown::watchMessageList(QObject *list) {
    if (_messageList) _messageList->removeEventFilter(this);
    _messageList = list;
    if (list) list->installEventFilter(this);
}

// The panel is as tall as the grid up to a limit, plus the margins. With a limit of 300 and
// margins of 10 and 20, a grid of 500 gives a panel of 330 and a scroll area of 300. An empty grid
// gives 0 without margins, so no empty frame remains.
void GroupMemberDropdown::recount(bool toTop) {
    const QMargins margins{int(st::groupMemberInnerMarginLeft), int(st::groupMemberInnerMarginTop),
                           int(st::groupMemberInnerMarginRight),
                           int(st::groupMemberInnerMarginBottom)};
    const int innerWidth = width() - margins.left() - margins.right();
    const int gridHeight = _inner->countHeight(innerWidth);
    if (_inner->height() != gridHeight) _inner->resize(innerWidth, gridHeight);

    int panelHeight = std::min(gridHeight, int(st::groupMemberInnerMaxHeight));
    if (panelHeight > 0) panelHeight += margins.top() + margins.bottom();

    // Read before the geometry changes, which can shift the scroll position; it is put back at the
    // end.
    const int scrollTop = _scroll->scrollTop();
    if (height() != panelHeight) {
        setGeometry(0, 0, width(), panelHeight);
        _scroll->setGeometry(margins.left(), margins.top(), innerWidth,
                             std::max(0, panelHeight - margins.top() - margins.bottom()));
    } else if (pos() != QPoint(0, 0) && !animating()) {
        // During a slide animStep() owns the position, so a layout pass that keeps the height must
        // not pull the panel to its resting place.
        move(0, 0);
    }
    _scroll->scrollToY(toTop ? 0 : scrollTop);
}

void GroupMemberDropdown::resizeEvent(QResizeEvent *) {
    recount(false);
    const int innerWidth =
        width() - int(st::groupMemberInnerMarginLeft) - int(st::groupMemberInnerMarginRight);
    // recount() resizes the grid only when its height changes. A new width that keeps the number
    // of rows is applied here.
    if (_inner->width() != innerWidth) _inner->resize(innerWidth, _inner->height());
    if (_scroll->width() != innerWidth) _scroll->resize(innerWidth, _scroll->height());
    _toggle->move((width() - _toggle->width()) / 2, height() - _toggle->height() - 2);
}

void GroupMemberDropdown::paintEvent(QPaintEvent *e) {
    Painter p(this);
    // When the fade has painted the frame itself, the normal background and the bottom line are
    // skipped.
    if (_fade.paint(p)) return;
    p.fillRect(e->rect(), st::white->brush);
    const int line = int(st::lineWidth);
    const int left = cWideMode() ? line : 0;
    p.fillRect(left, height() - line, width() - left, line, st::shadowColor->brush);
}

// Accepting the event keeps a right click on the panel from going on to the parent widget.
void GroupMemberDropdown::contextMenuEvent(QContextMenuEvent *e) { e->accept(); }

// As a separate window the card would stay on the screen when the panel goes, so it is closed
// here, whatever caused the hiding.
void GroupMemberDropdown::hideEvent(QHideEvent *e) {
    _card.fastHide();
    TWidget::hideEvent(e);
}

void GroupMemberDropdown::onMemberChosen(GroupMemberInner::memberInfo *member) {
    if (!member) return;
    _card.resetMember(member);
    // At the pointer, turned to its other side where the card would leave the screen.
    const QPoint at = QCursor::pos();
    _card.move(Ui::placePopup(Ui::screenRectAt(at), _card.size(), QMargins(), at,
                              at - QPoint(_card.width(), _card.height())));
    _card.showStart();
}

bool GroupMemberDropdown::eventFilter(QObject *obj, QEvent *e) {
    // A hidden or closing panel takes no events: the arrow keys move the caret again and presses
    // reach the message list.
    if (!isVisible() || _fade.hiding()) return false;
    if (e->type() == QEvent::KeyPress && qobject_cast<MessageField *>(obj)) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
        const int half = int(st::groupMemberInnerNodeHeight / 2);
        _scroll->scrollToY(_scroll->scrollTop() + (key == Qt::Key_Up ? -half : half));
        return true;
    }
    if (e->type() == QEvent::MouseButtonPress && obj == _messageList) {
        hideStart();
        return true;
    }
    return false;
}

// The panel starts just above the parent's top edge and is shown only then, so it never appears at
// its resting place before the slide.
void GroupMemberDropdown::showStart() {
    if (_fade.shownFully()) return;
    _fade.start(false);
    // After the grab, whose layout pass would put the panel back in place.
    move(0, -height());
    show();
}

void GroupMemberDropdown::hideStart() {
    if (_fade.hiding()) return;
    _fade.start(true);
}

void GroupMemberDropdown::hideFinish() {
    hide();
    _fade.clearHiding();
}

bool GroupMemberDropdown::animStep(double ms) {
    // Read before step(), so the whole frame uses the direction it began with.
    const bool hiding = _fade.hiding();
    const double p = PanelFade::progress(ms);
    const bool goOn = _fade.step(ms);
    if (goOn) {
        // With a height of 200 and p = 0.25, travel is 50: a closing panel stands at y = -50, an
        // opening one at y = -150.
        const int travel = int(std::floor(p * height()));
        move(0, hiding ? -travel : travel - height());
    } else {
        if (hiding) {
            hideFinish();
        } else {
            _scroll->show();
        }
        // Also after closing: the hidden panel goes back to its resting place, and showStart()
        // moves it up again.
        move(0, 0);
    }
    update();
    return goOn;
}
