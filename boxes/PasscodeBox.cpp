/*
 * Sends each typed passcode to the session and waits for the verdict as a signal. onSave() stores
 * the id of the check in _pending, and the two verdict handlers act only on an id they can take
 * out of that set. Success resets the shared counter of wrong tries and closes the box; failure
 * ends in onBadOldPasscode(), which sets the error that paintEvent() draws under the field.
 */
#include "boxes/PasscodeBox.h"

#include "boxes/BoxSession.h"
#include "boxes/SecretBoxParts.h"
#include "core/passcodetries.h"
#include "core/settings.h"
#include "core/types.h"
#include "lang/lang.h"
#include "ui/inputs/passwordfield.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/flatbutton.h"

PasscodeBox::PasscodeBox()
    : AbstractBox(st::boxWidth),
      _title(lang(lng_orvo_passcode_auth)),
      _about(descriptionWidth()),
      _submit(new BoxButton(this, lang(lng_orvo_passcode_auth_button), st::defaultBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::cancelBoxButton)),
      _field(new PasswordField(this, st::defaultInputField, lang(lng_orvo_passcode_enter_orvo))) {
    setBlueTitle(true);
    _about.setRichText(st::normalFont, lang(lng_orvo_passcode_about), _defaultOptions);
    _textHeight = _about.countHeight(descriptionWidth());
    _field->show();

    // Adds up the same vertical pieces that resizeEvent() and paintEvent() lay out, so a change to
    // one of them has to be made here too. _textHeight must be counted first.
    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _field->height() +
                 boxErrorLineHeight() + _textHeight + st::passcodePadding.bottom() +
                 st::boxButtonPadding.top() + _submit->height() + st::boxButtonPadding.bottom());

    connect(_submit, &Button::clicked, this, &PasscodeBox::onSave);
    connect(_cancel, &Button::clicked, this, &AbstractBox::onClose);
    connect(_field, &PasswordField::changed, this, &PasscodeBox::onOldChanged);
    connect(_field, &PasswordField::submitted, this, [this](bool) { onSubmit(); });
    BoxSession *session = boxSession();
    connect(session, &BoxSession::passcodeAuthSucceed, this, &PasscodeBox::orvoPasscodeAuthSucc);
    connect(session, &BoxSession::passcodeAuthFailed, this, &PasscodeBox::orvoPasscodeAuthFail);

    prepare();
}

int PasscodeBox::descriptionWidth() const { return st::boxWidth - st::boxPadding.left() * 3 / 2; }

void PasscodeBox::onSubmit() {
    if (_field->hasFocus()) onSave();
}

void PasscodeBox::onSave() {
    // As typed: an empty passcode is checked like any other.
    const QString passcode = _field->getLastText();
    // Guesses still waiting for their verdict count as tries: without them, Enter pressed
    // quickly would send any number of guesses before the first wrong one is counted. Once
    // those could reach the throttle, the next guess waits for their verdicts.
    const int32 bad = cOrvoPasscodeBadTries();
    // If kPasscodeFreeTries were 3, one counted try and two waiting guesses would hold back the
    // next. The test for an empty set matters: without it a count that had reached the limit would
    // refuse each further guess, whatever passcodeCanTry() answers.
    const bool throttled = !passcodeCanTry(bad, cOrvoPasscodeLastTry()) ||
                           (!_pending.isEmpty() && bad + _pending.size() >= kPasscodeFreeTries);
    if (throttled) {
        _error = lang(lng_flood_error);
        _field->setFocus();
        _field->showError();
        update();
        return;
    }
    _requestId = boxSession()->authenticatePasscode(passcode);
    // An empty id means there is no verdict to wait for, so it is shown as an unavailable service
    // and leaves the counter alone.
    if (_requestId.isEmpty()) {
        onBadOldPasscode(true);
        return;
    }
    // The verdict has to come after this insert, since the handlers drop ids that are not in the
    // set.
    _pending.insert(_requestId);
}

void PasscodeBox::orvoPasscodeAuthSucc(QString id) {
    if (id.isEmpty() || !_pending.remove(id)) return;
    // Forgets the other guesses still waiting: a late wrong verdict for one of them must not raise
    // the counter that is reset here.
    _pending.clear();
    cSetOrvoPasscodeBadTries(0);
    boxSession()->refreshTitleButtons();
    onClose();
    emit passcodeAuthed();
}

void PasscodeBox::orvoPasscodeAuthFail(QString id, int code) {
    if (id.isEmpty() || !_pending.remove(id)) return;
    // A nonzero code means that the passcode was not judged, so neither the counter nor the time
    // of the last try changes.
    if (code != 0) {
        onBadOldPasscode(true);
        return;
    }
    cSetOrvoPasscodeBadTries(cOrvoPasscodeBadTries() + 1);
    cSetOrvoPasscodeLastTry(getms(true));
    onBadOldPasscode(false);
}

void PasscodeBox::onBadOldPasscode(bool serviceUnavailable) {
    // With the old text selected, the next key typed replaces it, and onOldChanged() then clears
    // the error.
    _field->selectAll();
    _field->setFocus();
    _field->showError();
    _error =
        lang(serviceUnavailable ? lng_orvo_passcode_service_unavailable : lng_orvo_passcode_wrong);
    update();
}

void PasscodeBox::onOldChanged() {
    if (_error.isEmpty()) return;
    _error = QString();
    update();
}

void PasscodeBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    textstyleSet(&st::usernameTextStyle);
    const int fieldBottom = _field->y() + _field->height();
    p.setPen(st::black);
    // Below the error line's room, which the line under the field may take.
    _about.drawLeft(p, st::boxPadding.left(), fieldBottom + boxErrorLineHeight(),
                    descriptionWidth(), width());
    textstyleRestore();
    paintBoxErrorLine(
        p, QRect(st::boxPadding.left(), fieldBottom, descriptionWidth(), st::passcodeSkip), _error,
        style::al_left);
}

void PasscodeBox::resizeEvent(QResizeEvent *e) {
    _field->resize(st::boxWidth - st::boxPadding.left() - st::boxPadding.right(), _field->height());
    _field->moveToLeft(st::boxPadding.left(), st::boxTitleHeight + st::passcodePadding.top(),
                       width());
    placeButtons(_submit, _cancel);
    AbstractBox::resizeEvent(e);
}

void PasscodeBox::hideAll() {
    _field->hide();
    _submit->hide();
    _cancel->hide();
    AbstractBox::hideAll();
}

void PasscodeBox::showAll() {
    _field->show();
    _submit->show();
    _cancel->show();
    AbstractBox::showAll();
}

void PasscodeBox::showDone() { _field->setFocus(); }
