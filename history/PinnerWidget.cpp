/*
 * Lays out the pinned-message bar and keeps its height in step with the view it hosts.
 * setPinMessageID() replaces the view through the factory; from then on the view's contentResized
 * signal leads to onContentResize(), which resizes the bar, and resizeEvent() runs layout() to
 * place the parts again. layout() reads positions it has just set, so its order matters, and it
 * must run once before a view is created. Wherever a view is needed and _inner is null,
 * pinnerClose() is emitted instead.
 */
#include "history/PinnerWidget.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "core/settings.h"
#include "history/HistoryItem.h"
#include "history/PinnerWidgetInner.h"
#include "session/login/XmppManager.h"
#include "session/message/Message.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "ui/style/style_auto.h"

#include <QPaintEvent>

namespace {

// The accent line is this wide at every scale.
constexpr int kAccentWidth = 3;

} // namespace

// The text is empty because paintEvent() draws the whole button itself.
PinnerToggleButton::PinnerToggleButton(QWidget *parent)
    : FlatButton(parent, QString(), st::collapseButton) {}

void PinnerToggleButton::paintEvent(QPaintEvent *) {
    Painter p(this);
    App::roundRect(p, rect(), App::msgServiceBg(), App::ServiceBgCorners);
    // A view that does not collapse leaves just the rounded background, without a chevron.
    if (_toggled != 0 && _toggled != 1) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(Qt::white), convertScale(2), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // At 100 % the collapsed state draws (20, 3)-(25, 5)-(30, 3) and the expanded one (20, 5)-(25,
    // 3)-(30, 5).
    const int outer = convertScale(outerY(_toggled)), middle = convertScale(middleY(_toggled));
    const int left = convertScale(kLeft), centre = convertScale(kMiddle),
              right = convertScale(kRight);
    p.drawLine(left, outer, centre, middle);
    p.drawLine(centre, middle, right, outer);
}

PinnerWidget::PinnerWidget(QWidget *parent, const QString &uid)
    : TWidget(parent),
      _title(this),
      _close(this, st::notifyClose),
      _toggle(this),
      _bottomLine(this, st::shadowColor),
      _accent(this, st::msgOutDateColor) {
    // Without a parent the width starts at 0, and later resize events lay the parts out again.
    setGeometry(0, 0, parent ? parent->width() : 0, st::pinnerMinHeight);

    _close.show();
    connect(&_close, &Button::clicked, this, &PinnerWidget::onLastPinner);
    _bottomLine.show();
    _accent.show();
    // The title is peer-written (the sender's name): never markup.
    _title.setTextFormat(Qt::PlainText);
    QPalette palette = _title.palette();
    palette.setColor(QPalette::WindowText, st::msgOutDateColor->color);
    _title.setPalette(palette);
    _title.setFont(st::mentionFont->qfont);
    // Sized explicitly to the initial size of a child, so that showing it does not fit it to
    // its (empty) text: the layout counts on that height.
    _title.resize(_title.size());
    _title.show();
    _toggle.setFixedSize(st::pinnerDetailWidth, st::pinnerDetailHeigh);
    _toggle.show();
    connect(&_toggle, &Button::clicked, this, &PinnerWidget::onCollapse);

    // Places the close button and the accent line, from which setPinMessageID() derives the width
    // of the view. There is no view yet, so this call also emits pinnerClose(), before anyone can
    // be connected.
    layout();
    setPinMessageID(uid);
}

// The width between the accent line and the close button, less one skip on either side. With the
// button at 560, the accent at 10 and 3 wide, and a skip of 8, that is 560 - 10 - 3 - 16 = 531.
// Valid only after layout() has placed both.
int PinnerWidget::contentWidth() const {
    return _close.x() - _accent.x() - _accent.width() - 2 * int(st::pinnerHorizonSkip);
}

int PinnerWidget::viewTop() const { return _title.y() + _title.height() + st::pinnerVerticalSkip; }

void PinnerWidget::setPinMessageID(const QString &uid) {
    if (_inner) {
        _inner->hide();
        // Deferred, so that a view whose own event or signal led here still exists when control
        // returns to it.
        _inner->deleteLater();
        _inner = nullptr;
    }
    const int width = contentWidth();
    _inner = PinnerWidgetInnerFactory::createByMsgUID(this, uid, width);
    if (!_inner) {
        emit pinnerClose();
        return;
    }
    // Only the width is imposed; the height stays the one the view chose while loading its
    // message.
    _inner->resize(width, _inner->height());
    connect(_inner, &PinnerWidgetInnerBase::contentResized, this, &PinnerWidget::onContentResize);
    _inner->show();
    _title.setText(_inner->titleString());
    // Called directly too, because a view still hidden with its parent gets its resize event from
    // Qt only when it is shown, and contentResized comes from that event.
    onContentResize();
    // The content resize may have ended in a close: the owner then drops the bar.
    if (!_inner) return;
    _toggle.setToggled(_inner->collapseStatus());
    _toggle.update();
    // Needed even when the height already fitted and nothing was resized: it moves the new view
    // into place and emits pinnerResize().
    layout();
}

QString PinnerWidget::pinMessageID() const { return _inner ? _inner->msgUid() : QString(); }

void PinnerWidget::updateMsg(const HistoryItem *item) {
    if (!_inner || !item || !item->message()) return;
    // Compared by uid, so an update still matches when another item object now stands for the same
    // message.
    if (item->message()->uniqueId() != _inner->msgUid()) return;
    _inner->updateMsg();
}

void PinnerWidget::itemRemoved(const HistoryItem *item) {
    if (_inner) _inner->itemRemoved(item);
}

void PinnerWidget::itemReplaced(const HistoryItem *oldItem, HistoryItem *newItem) {
    if (_inner) _inner->itemReplaced(oldItem, newItem);
}

void PinnerWidget::namesChanged() {
    if (_inner && _inner->namesChanged()) _title.setText(_inner->titleString());
}

void PinnerWidget::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.fillRect(e->rect(), Qt::white);
}

void PinnerWidget::resizeEvent(QResizeEvent *) { layout(); }

// Order matters: contentWidth() reads the close button and the accent line, and viewTop() reads
// the title, so these are placed before the view. The view keeps its own height here.
void PinnerWidget::layout() {
    const int w = width(), h = height();
    _close.move(w - _close.width() - st::pinnerMarginRight, st::pinnerMarginTop);
    const int left = cWideMode() ? int(st::lineWidth) : 0;
    _bottomLine.setGeometry(left, h - st::lineWidth, w - left, st::lineWidth);
    _accent.setGeometry(st::pinnerMarginLeft, st::pinnerMarginTop, kAccentWidth,
                        h - st::pinnerMarginTop - st::pinnerMarginBottom);
    const int cw = contentWidth();
    // The title keeps the height it had when made: it is never fitted to its text.
    _title.setGeometry(_accent.x() + _accent.width() + st::pinnerHorizonSkip, st::pinnerMarginTop,
                       cw, _title.height());
    _toggle.move((w - _toggle.width()) / 2, h - _toggle.height() - int(st::pinnerMarginBottom) / 5);
    if (!_inner) {
        emit pinnerClose();
        return;
    }
    _inner->move(_title.x(), viewTop());
    _inner->resize(cw, _inner->height());
    emit pinnerResize();
}

// Compares the room between title and toggle with the view's height and resizes the bar if they
// differ. With the view's top at 30, a view 60 high, a skip of 5, a toggle of 10 and a bottom
// margin of 10, the bar becomes 30 + 60 + 5 + 10 + 2 = 107. layout() then puts the toggle at 95,
// the room is 95 - 5 - 30 = 60, and the next call returns early. Both formulas must change
// together.
void PinnerWidget::onContentResize() {
    if (!_inner) {
        emit pinnerClose();
        return;
    }
    const int room = _toggle.y() - st::pinnerVerticalSkip - viewTop();
    if (room == _inner->height()) return;
    resize(width(), viewTop() + _inner->height() + st::pinnerVerticalSkip + _toggle.height() +
                        int(st::pinnerMarginBottom) / 5);
}

void PinnerWidget::onCollapse() {
    if (!_inner) {
        emit pinnerClose();
        return;
    }
    // A changed height comes back through contentResized, so the bar is not laid out here.
    _inner->onCollapse();
    _toggle.setToggled(_inner->collapseStatus());
    _toggle.update();
}

void PinnerWidget::onLastPinner() {
    if (!_inner) {
        emit pinnerClose();
        return;
    }
    Xmpp::Message *message = Xmpp::messageData()->message(_inner->msgUid());
    if (!message) {
        emit pinnerClose();
        return;
    }
    // Local first: the seen flag, the pinned list and the next message do not wait for the
    // server.
    message->setTopIsRead(true);
    (void)GroupTopManager::shareInstance()->removeGroupTopMsg(message->with(), message->uniqueId());
    // A message the server has not numbered yet cannot be confirmed by its number: sequence
    // number 0 would name no message of the group.
    if (message->seqNo() > 0) {
        // Without a manager the confirmation is skipped, while the local dismissal stands.
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->confirmGroupTopMsgs(message->with(), {quint64(message->seqNo())});
        }
    }
    // Comes last, so that an owner asking for the next message finds this one already off the
    // pinned list.
    emit updatePinner();
}
