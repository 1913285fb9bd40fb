#include "boxes/VoteInformBox.h"

#include "core/settings.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

VoteInformBox::VoteInformBox(QWidget *parent, const QString &text, const QString &confirmText,
                             Action confirmAction, const QString &cancelText, Action cancelAction)
    : VoteInformBox(
          parent, text, confirmText, std::move(confirmAction), cancelText, std::move(cancelAction),
          QSize(int(st::voteStyleInformBoxWidth), int(st::voteStyleInformBoxHeight)),
          QPoint(int(st::voteStyleInformBoxMarginLeft), int(st::voteStyleInformBoxMarginTop))) {}

VoteInformBox::VoteInformBox(QWidget *parent, const QString &text, const QString &confirmText,
                             Action confirmAction, const QString &cancelText, Action cancelAction,
                             QSize size, QPoint textAt)
    : TWidget(parent),
      _label(new QLabel(text, this)),
      _confirm(new BoxButton(this, validString(confirmText) ? confirmText : lang(lng_box_ok),
                             st::attentionBoxButton)),
      _cancel(new BoxButton(this, cancelText, st::attentionBoxButton)),
      _confirmAction(std::move(confirmAction)),
      _cancelAction(std::move(cancelAction)),
      _textAt(textAt) {
    _label->setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    if (!validString(cancelText)) _cancel->hide();
    resize(fittedSize(size));
    layoutChildren();
    connect(_confirm, &Button::clicked, this, &VoteInformBox::onConfirm);
    connect(_cancel, &Button::clicked, this, &VoteInformBox::onCancel);
}

ReviewInformBox::ReviewInformBox(QWidget *parent, const QString &text, const QString &confirmText,
                                 Action confirmAction, const QString &cancelText,
                                 Action cancelAction)
    : VoteInformBox(
          parent, text, confirmText, std::move(confirmAction), cancelText, std::move(cancelAction),
          QSize(int(st::reviewStyleInformBoxWidth), int(st::reviewStyleInformBoxHeight)),
          QPoint(int(st::reviewStyleInformBoxMarginLeft), int(st::reviewStyleInformBoxMarginTop))) {
}

QSize VoteInformBox::fittedSize(QSize least) {
    // The given size is the least: the box grows to show its whole text and its buttons, and
    // wraps the text where one line would be wider than the window it shows over.
    const QMargins &pad = st::boxButtonPadding;
    int buttons = pad.left() + pad.right() + _confirm->width();
    if (!_cancel->isHidden()) buttons += pad.right() + _cancel->width();
    const int most = parentWidget() ? qMax(least.width(), parentWidget()->width() - 2 * _textAt.x())
                                    : least.width();
    _label->setWordWrap(false);
    _label->adjustSize();
    int w = qMax(least.width(), qMax(buttons, _label->width() + 2 * _textAt.x()));
    if (w > most) {
        w = qMax(most, buttons);
        _label->setWordWrap(true);
        const int textWidth = w - 2 * _textAt.x();
        _label->resize(textWidth, _label->heightForWidth(textWidth));
    }
    const int h = qMax(least.height(), _textAt.y() + _label->height() + pad.top() / 2 +
                                           _confirm->height() + pad.bottom());
    return QSize(w, h);
}

void VoteInformBox::onConfirm() {
    if (_confirmAction) _confirmAction(this);
}

void VoteInformBox::onCancel() {
    if (_cancelAction) _cancelAction(this);
}

void VoteInformBox::showEvent(QShowEvent *e) {
    TWidget::showEvent(e);
    setFocus();
}

void VoteInformBox::hideEvent(QHideEvent *e) {
    TWidget::hideEvent(e);
    // The keyboard goes back to the window, not on to the next field of the tab order: a text
    // field there keeps Escape for itself, and the window would no longer close with it.
    QWidget *top = window();
    const QWidget *focused = top ? top->focusWidget() : nullptr;
    if (top != this && (focused == this || isAncestorOf(focused))) top->setFocus();
}

void VoteInformBox::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: onConfirm(); break;
    case Qt::Key_Escape: _cancel->isHidden() ? onConfirm() : onCancel(); break;
    default: break; // taken: nothing reaches the window under the box
    }
}

void VoteInformBox::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.fillRect(e->rect(), Qt::white);
}

void VoteInformBox::resizeEvent(QResizeEvent *) { layoutChildren(); }

void VoteInformBox::layoutChildren() {
    _label->move(_textAt);
    const QMargins &padding = st::boxButtonPadding;
    _confirm->moveToRight(padding.right(), height() - padding.bottom() - _confirm->height());
    _cancel->moveToRight(padding.right() + _confirm->width() + padding.right(), _confirm->y());
}
