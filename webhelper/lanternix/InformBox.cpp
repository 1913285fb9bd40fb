/*
 * Shows a text with one or two buttons and forwards each click to the callback given at
 * construction. The buttons lead to onConfirm and onCancel, which only call back, so the box stays
 * up until a callback takes it down. All placing happens in resizeEvent, measured from the box's
 * edges and the configured margins.
 */
#include "webhelper/lanternix/InformBox.h"

#include "webhelper/lanternix/Button.h"
#include "webhelper/lanternix/LanternixConfigure.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace lanternix {

using LC = LanternixConfigure;

InformBox::InformBox(QWidget *parent, const QString &text, const QString &okText, Callback onOk,
                     const QString &cancelText, Callback onCancel)
    : QWidget(parent),
      _label(new QLabel(this)),
      _ok(new TextButton(this, okText, LC::font(), Qt::black)),
      _cancel(new TextButton(this, cancelText, LC::font(), Qt::black)),
      _onOk(std::move(onOk)),
      _onCancel(std::move(onCancel)) {
    // The text comes from the main program or a page's download: shown as it stands.
    _label->setTextFormat(Qt::PlainText);
    _label->setText(text);
    const QSize size = LC::InfoBoxSize();
    // A 300 x 100 box in a parent 250 wide becomes 250 x 100.
    if (parent) {
        resize(qMin(parent->width(), size.width()), qMin(parent->height(), size.height()));
    } else {
        resize(size);
    }
    _label->adjustSize();
    _cancel->adjustSize();
    if (cancelText.isEmpty()) _cancel->hide();
    connect(_ok, &Button::clicked, this, &InformBox::onConfirm);
    connect(_cancel, &Button::clicked, this, &InformBox::onCancel);
}

InformBox::~InformBox() = default;

void InformBox::onConfirm() {
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (_onOk) _onOk(this);
}

void InformBox::onCancel() {
    if (_onCancel) _onCancel(this);
}

void InformBox::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

void InformBox::resizeEvent(QResizeEvent *) {
    const QMargins m = LC::InfoBoxMargins();
    _label->move(m.left(), m.top());
    // At the 100 % defaults (300 x 100, right margin 22, bottom margin 16) the OK button ends at x
    // 278 and y 84. The cancel button sits directly to its left and so has to be placed after it.
    _ok->move(width() - m.right() - _ok->width(), height() - m.bottom() - _ok->height());
    _cancel->move(_ok->x() - _cancel->width(), _ok->y());
}

} // namespace lanternix
