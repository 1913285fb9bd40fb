/*
 * Each constructor creates both buttons and ends in init, which sets the text, derives the box's
 * height from it and connects the buttons. Painting and mouse events are passed on to the message
 * object, which gets the box itself for coordinates, cursor and repaint. A button click arrives in
 * onConfirmed or onCancel, which emit their signal first, then run a stored action, then close.
 * The two derived boxes are built without actions and do their work in slots of their own.
 */
#include "ui/boxes/ConfirmBox.h"

#include "lang/lang.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/text/textentities.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/flatbutton.h"

#include <QMouseEvent>
#include <QRegularExpression>

namespace {

// A null string counts as empty too, so the constructors' default QString() arguments pick the
// phrase of the key.
QString orDefault(const QString &text, LangKey key) { return text.isEmpty() ? lang(key) : text; }

} // namespace

ConfirmBox::ConfirmBox(const QString &text, const QString &confirmText,
                       const style::BoxButton &confirmStyle, const QString &cancelText,
                       const style::BoxButton &cancelStyle)
    : AbstractBox(st::boxWidth),
      _confirm(new BoxButton(this, orDefault(confirmText, lng_box_ok), confirmStyle)),
      _cancel(new BoxButton(this, orDefault(cancelText, lng_cancel), cancelStyle)) {
    init(text);
}

ConfirmBox::ConfirmBox(const QString &text, Action confirmAction, Action cancelAction,
                       const QString &confirmText, const style::BoxButton &confirmStyle,
                       const QString &cancelText, const style::BoxButton &cancelStyle)
    : AbstractBox(st::boxWidth),
      _confirm(new BoxButton(this, orDefault(confirmText, lng_box_ok), confirmStyle)),
      _cancel(new BoxButton(this, orDefault(cancelText, lng_cancel), cancelStyle)),
      _confirmAction(std::move(confirmAction)),
      _cancelAction(std::move(cancelAction)) {
    init(text);
}

// The cancel button is created here as well, though it stays hidden: init connects it and
// resizeEvent places it without asking for the form.
ConfirmBox::ConfirmBox(const QString &text, const QString &buttonText,
                       const style::BoxButton &buttonStyle, bool)
    : AbstractBox(st::boxWidth),
      _informative(true),
      _confirm(new BoxButton(this, orDefault(buttonText, lng_box_ok), buttonStyle)),
      _cancel(new BoxButton(this, QString(), st::cancelBoxButton)) {
    init(text);
}

// Needs _informative and both buttons set. It runs inside the constructor, so a virtual call made
// from here reaches ConfirmBox's own version, not that of a derived box.
void ConfirmBox::init(const QString &text) {
    _message.setText(text, _informative);
    // The text must be set before this, as its height is counted there. That height is capped:
    // with lines of 20 pixels, a text of 40 lines adds 16 * 20 = 320.
    setMaxHeight(st::boxPadding.top() + _message.height() + st::boxPadding.bottom() +
                 st::boxButtonPadding.top() + _confirm->height() + st::boxButtonPadding.bottom());

    connect(_confirm, &Button::clicked, this, &ConfirmBox::onConfirmed);
    connect(_cancel, &Button::clicked, this, &ConfirmBox::onCancel);
    setDefaultButton(_confirm);
    if (_informative) _cancel->hide();
    // Without tracking, Qt sends move events only while a button is held, which is enough for a
    // text with no links to hover.
    setMouseTracking(_message.hasLinks());
    prepare();
}

void ConfirmBox::onConfirmed() {
    emit confirmed();
    // The one button of the informative box also ends it; every listener of confirmed()
    // hears it first.
    if (_informative) {
        onCancel();
    } else if (_confirmAction) {
        // The member is emptied before the call, so an action that leads back into this slot finds
        // nothing to run a second time.
        const Action action = std::exchange(_confirmAction, nullptr);
        action({});
        onClose();
    }
}

void ConfirmBox::onCancel() {
    emit cancelPressed();
    if (_cancelAction) {
        const Action action = std::exchange(_cancelAction, nullptr);
        action({});
    }
    onClose();
}

void ConfirmBox::closePressed() { emit cancelled(); }

void ConfirmBox::hideAll() {
    _confirm->hide();
    _cancel->hide();
}

void ConfirmBox::showAll() {
    _confirm->show();
    // A plain show of both would undo the hiding done in init and give the informative box a
    // second button.
    if (!_informative) _cancel->show();
}

void ConfirmBox::updateLink() { _message.updateLink(this); }

void ConfirmBox::mouseMoveEvent(QMouseEvent *e) { _message.mouseMove(this, e->globalPos()); }

void ConfirmBox::mousePressEvent(QMouseEvent *e) {
    _message.mousePress(this, e->globalPos());
    e->accept();
}

void ConfirmBox::mouseReleaseEvent(QMouseEvent *e) {
    _message.mouseRelease(this, e->globalPos(), e->button());
}

void ConfirmBox::leaveEvent(QEvent *e) {
    _message.leave(this);
    AbstractBox::leaveEvent(e);
}

void ConfirmBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    _message.paint(p, width());
}

void ConfirmBox::resizeEvent(QResizeEvent *e) {
    placeButtons(_confirm, _cancel);
    AbstractBox::resizeEvent(e);
}

ResendComfirmBox::ResendComfirmBox(const QString &text, const QString &confirmText,
                                   const QString &cancelText)
    : ConfirmBox(text, confirmText, st::defaultBoxButton, cancelText, st::cancelBoxButton) {
    // The base's connection stays and, being older, runs first. No action was given to the base,
    // so its slot emits the plain signal and leaves the box open for this one to close.
    connect(confirmButton(), &Button::clicked, this, &ResendComfirmBox::onConfirmed);
}

// To be called before the user can confirm; until then both strings are empty and would be sent as
// such.
void ResendComfirmBox::setValue(const QString &peerName, const QString &messageId) {
    _peerName = peerName;
    _messageId = messageId;
}

void ResendComfirmBox::onConfirmed() {
    emit confirmed(_peerName, _messageId);
    onClose();
}

// The base is built before _url, so the text is put together from the parameter. This constructor
// is not the informative one, which is why the address is set without link parsing.
ConfirmLinkBox::ConfirmLinkBox(const QString &url)
    : ConfirmBox(QString(lang(lng_open_this_link)) + QStringLiteral("\n\n") + url,
                 lang(lng_open_link)),
      _url(url) {
    connect(this, &ConfirmBox::confirmed, this, &ConfirmLinkBox::onOpenLink);
}

// Reached through confirmed(). With no confirm action stored, the base leaves the box open, and
// the hideLayer call at the end is what closes it.
void ConfirmLinkBox::onOpenLink() {
    if (reMailStart().match(_url).hasMatch()) {
        EmailLink(_url).onClick(Qt::LeftButton);
    } else {
        TextLink(_url, true).onClick(Qt::LeftButton);
    }
    Ui::hideLayer(false);
}
