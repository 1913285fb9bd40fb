/*
 * Gives a preview its two endings: button clicks and the Enter keys meet in onConfirm and
 * onCancel, which run their action first and close the box after it. The resize and fade hooks
 * keep both buttons in step with the box.
 */
#include "ui/boxes/SendPreviewBox.h"

#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QKeyEvent>

SendPreviewBox::SendPreviewBox(std::function<void()> cancelAction)
    : AbstractBox(st::boxWideWidth),
      _send(new BoxButton(this, lang(lng_send_button), st::defaultBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::cancelBoxButton)),
      _cancelAction(std::move(cancelAction)) {
    connect(_send, &Button::clicked, this, &SendPreviewBox::onConfirm);
    connect(_cancel, &Button::clicked, this, &SendPreviewBox::onCancel);
}

void SendPreviewBox::onConfirm() {
    send();
    onClose();
}

void SendPreviewBox::onCancel() {
    // An empty action is allowed, and calling an empty std::function would throw.
    if (_cancelAction) _cancelAction();
    onClose();
}

void SendPreviewBox::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) {
        onConfirm();
    } else {
        // Keys other than Enter and Return keep the base box's handling.
        AbstractBox::keyPressEvent(e);
    }
}

void SendPreviewBox::resizeEvent(QResizeEvent *e) {
    placeButtons(_send, _cancel);
    AbstractBox::resizeEvent(e);
}

void SendPreviewBox::hideAll() {
    _send->hide();
    _cancel->hide();
}

void SendPreviewBox::showAll() {
    _send->show();
    _cancel->show();
}

void SendPreviewBox::showDone() { setFocus(); }
