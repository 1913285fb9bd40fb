/*
 * Lays out a message over a button row and passes mouse events to the message, so that its links
 * work. Both constructors end in init, which wires the button unless the box is blocking; the
 * blocking flag then decides what keys, closing and showAll do.
 */
#include "ui/boxes/TipsMessageBox.h"

#include "lang/lang.h"
#include "ui/widgets/flatbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

TipsMessageBox::TipsMessageBox(const QString &text, const QString &buttonText,
                               const style::BoxButton &buttonStyle)
    : AbstractBox(st::boxWidth),
      _button(
          new BoxButton(this, buttonText.isEmpty() ? lang(lng_box_ok) : buttonText, buttonStyle)) {
    init(text);
}

TipsMessageBox::TipsMessageBox(const QString &text, bool blocking)
    : AbstractBox(st::boxWidth),
      _blocking(blocking),
      _button(new BoxButton(this, lang(lng_box_ok), st::defaultBoxButton)) {
    init(text);
}

void TipsMessageBox::init(const QString &text) {
    // The text goes in first, because the height below is computed from the message.
    _message.setText(text, false);
    // The button row is counted for a blocking box too, which shows it empty.
    setMaxHeight(st::boxPadding.top() + _message.height() + st::boxPadding.bottom() +
                 st::boxButtonPadding.top() + _button->height() + st::boxButtonPadding.bottom());
    if (!_blocking) {
        connect(_button, &Button::clicked, this, &TipsMessageBox::onCancel);
        setDefaultButton(_button);
    }
    // Without tracking, Qt sends moves only while a mouse button is down, so links could not react
    // to hovering.
    setMouseTracking(_message.hasLinks());
    prepare();
}

void TipsMessageBox::onCancel() {
    emit cancelPressed();
    onClose();
}

void TipsMessageBox::closePressed() {
    if (!_blocking) emit cancelled();
}

void TipsMessageBox::hideAll() { _button->hide(); }

// Keeps the button of a blocking box hidden when the rest is shown.
void TipsMessageBox::showAll() { _button->setVisible(!_blocking); }

void TipsMessageBox::updateLink() { _message.updateLink(this); }

void TipsMessageBox::mouseMoveEvent(QMouseEvent *e) { _message.mouseMove(this, e->globalPos()); }

void TipsMessageBox::mousePressEvent(QMouseEvent *e) {
    _message.mousePress(this, e->globalPos());
    e->accept();
}

void TipsMessageBox::mouseReleaseEvent(QMouseEvent *e) {
    _message.mouseRelease(this, e->globalPos(), e->button());
}

void TipsMessageBox::leaveEvent(QEvent *e) {
    _message.leave(this);
    AbstractBox::leaveEvent(e);
}

void TipsMessageBox::keyPressEvent(QKeyEvent *e) {
    if (_blocking) {
        // Accepting the key stops Qt from passing it on to the parent widget.
        e->accept();
        return;
    }
    AbstractBox::keyPressEvent(e);
}

void TipsMessageBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    _message.paint(p, width());
}

void TipsMessageBox::resizeEvent(QResizeEvent *e) {
    _button->moveToRight(st::boxButtonPadding.right() + st::boxButtonPadding.left(),
                         height() - st::boxButtonPadding.bottom() - _button->height(), width());
    AbstractBox::resizeEvent(e);
}
