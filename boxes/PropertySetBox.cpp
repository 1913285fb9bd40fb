/*
 * Runs a small edit form: OK and Enter both lead to onSubmit(), which checks the connection, trims
 * the text and hands it to submitText(). That calls the owner's function unless a subclass
 * overrides it, and its answer decides whether the box closes. _error is the state shared by the
 * rest: showError() sets it, an edit clears it and paintEvent() draws it.
 */
#include "boxes/PropertySetBox.h"

#include "app/AppResources.h"
#include "boxes/SecretBoxParts.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/twidget.h"

PropertySetBox::PropertySetBox(const QString &title, const QString &placeholder,
                               const QString &value, Submit submit)
    : AbstractBox(st::boxWideWidth),
      _title(title),
      _close(new ImageButton(this, *App::boxCloseIcon())),
      _field(new InputField(this, st::defaultInputField, placeholder)),
      _ok(new BoxButton(this, lang(lng_box_ok), st::defaultBoxButton)),
      _submit(std::move(submit)) {
    setCloseButtonShow(false);
    setBlueTitle(true);
    connect(_close, &Button::clicked, this, &AbstractBox::onClose);
    // The sum reads the real heights of the field and the button, so both must exist before this
    // point.
    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _field->height() +
                 boxErrorLineHeight() + st::boxButtonPadding.top() + _ok->height() +
                 st::boxButtonPadding.bottom());
    connect(_ok, &Button::clicked, this, &PropertySetBox::onSubmitClick);
    connect(_field, &InputField::submitted, this, [this](bool) { onSubmit(); });
    connect(_field, &InputField::changed, this, &PropertySetBox::onFieldChanged);
    if (!value.isEmpty()) _field->setText(value);
    prepare();
}

void PropertySetBox::showError(const QString &text) {
    _error = text;
    update();
    _field->showError();
    _field->setFocus();
}

void PropertySetBox::onSubmitClick() { onSubmit(); }

void PropertySetBox::onSubmit() {
    const Xmpp::XmppManager *manager = Xmpp::manager();
    // A missing manager is treated like a lost connection. The text stays in the field for another
    // try.
    if (!manager || manager->state() != 2) {
        showError(lang(lng_orvo_error_server_tiemout));
        return;
    }
    const QString text = _field->getLastText().trimmed();
    // An empty text is passed on too, so the function has to reject it if the property needs a
    // value.
    if (submitText(text)) onClose();
}

// Without a function the answer is false and the box stays open.
bool PropertySetBox::submitText(const QString &text) { return _submit && _submit(text, this); }

void PropertySetBox::onFieldChanged() {
    // Saves a repaint on each keystroke when no error is shown.
    if (_error.isEmpty()) return;
    _error.clear();
    update();
}

void PropertySetBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    paintBoxErrorLine(p,
                      QRect(st::boxPadding.left(), _field->y() + _field->height(), _field->width(),
                            st::passcodeSkip),
                      _error, Qt::AlignLeft | Qt::AlignVCenter);
}

void PropertySetBox::resizeEvent(QResizeEvent *e) {
    AbstractBox::resizeEvent(e);
    const int inset = (st::boxTitleHeight - st::boxBlueCloseIcon.pxHeight()) / 2;
    _close->moveToRight(inset, inset, width());
    _field->resize(st::boxWideWidth - st::boxPadding.left() - st::boxPadding.right(),
                   _field->height());
    _field->moveToLeft(st::boxPadding.left(), st::boxTitleHeight + st::passcodePadding.top(),
                       width());
    _ok->moveToRight(st::boxButtonPadding.right(),
                     height() - st::boxButtonPadding.bottom() - _ok->height(), width());
}

void PropertySetBox::hideAll() {
    _field->hide();
    _ok->hide();
    _close->hide();
    AbstractBox::hideAll();
}

void PropertySetBox::showAll() {
    _field->show();
    _ok->show();
    _close->show();
    AbstractBox::showAll();
}

void PropertySetBox::showDone() {
    _field->setFocus();
    // With the old value selected, typing replaces it at once.
    _field->selectAll();
}
