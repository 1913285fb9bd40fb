/*
 * Checks the typed identifier, hands it to the BoxSession for discovery and shows the outcome the
 * session signals back. Three members carry the state: _searching between request and answer,
 * _found for the last answer, and _error for the line under the field. The handlers set them first
 * and then call updateMaxHeight, showAll and update, since height, button visibility and painting
 * are all derived from them. Selecting only emits a signal and closes the box; the server's data
 * stays in the session.
 */
#include "boxes/EnterpriseBox.h"

#include "app/DefaultAvatars.h"
#include "boxes/BoxSession.h"
#include "boxes/SecretBoxParts.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/flatbutton.h"

namespace {

// Compares code units instead of using QChar::isLetterOrNumber, which would also accept letters
// and digits outside ASCII.
bool identifierCharacter(QChar c) {
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.';
}

} // namespace

bool EnterpriseBox::validIdentifier(const QString &identifier) {
    if (identifier.isEmpty()) return false;
    for (const QChar c : identifier) {
        if (!identifierCharacter(c)) return false;
    }
    return true;
}

EnterpriseBox::EnterpriseBox()
    : AbstractBox(st::boxWidth),
      _title(lang(lng_orvoserver_title)),
      _about(descriptionWidth()),
      _search(new BoxButton(this, lang(lng_orvoserver_search), st::defaultBoxButton)),
      _select(new BoxButton(this, lang(lng_orvoserver_select), st::defaultBoxButton)),
      _field(new InputField(this, st::defaultInputField, lang(lng_orvoserver_id_hint))) {
    setBlueTitle(true);
    _about.setRichText(st::normalFont, lang(lng_orvoserver_selection), _defaultOptions);
    _textHeight = _about.countHeight(descriptionWidth());
    _field->show();
    _select->hide();
    // Needs the field, the search button and _textHeight, so it comes after all three are set.
    updateMaxHeight();

    connect(_search, &Button::clicked, this, &EnterpriseBox::onSearch);
    connect(_select, &Button::clicked, this, &EnterpriseBox::onSelect);
    connect(_field, &InputField::submitted, this, [this](bool) { onSubmit(); });
    connect(_field, &InputField::changed, this, &EnterpriseBox::onEidChanged);
    // The answers arrive as session signals, not as a result of discoverServer. With this box as
    // the receiver, Qt drops the connections when the box is destroyed.
    BoxSession *session = boxSession();
    connect(session, &BoxSession::serverDiscoverSucceed, this, &EnterpriseBox::onSearchedSucceed);
    connect(session, &BoxSession::serverDiscoverFailed, this, &EnterpriseBox::onSearchedFailed);

    prepare();
}

// Integer arithmetic from left to right: a left padding of 25 takes 75 / 2 = 37 off the width.
int EnterpriseBox::descriptionWidth() const { return st::boxWidth - st::boxPadding.left() * 3 / 2; }

// Has to run after each change of _found, which adds or removes the height of one server row.
void EnterpriseBox::updateMaxHeight() {
    setMaxHeight(st::boxTitleHeight + st::passcodePadding.top() + _field->height() +
                 st::passcodePadding.bottom() + 2 * st::passcodeSkip + _textHeight +
                 st::boxButtonPadding.top() + _search->height() + st::boxButtonPadding.bottom() +
                 (_found ? int(st::dlgHeight) : 0));
}

// A submit counts only while the field holds the focus.
void EnterpriseBox::onSubmit() {
    if (_field->hasFocus()) onSearch();
}

void EnterpriseBox::onSearch() {
    const QString identifier = _field->getLastText().trimmed();
    // A refused identifier returns before clearServerChoice, so the session's present choice
    // survives a typing mistake.
    if (!validIdentifier(identifier)) {
        Ui::showLayer(new InformBox(lang(lng_orvoserver_invalid_eid)));
        return;
    }
    BoxSession *session = boxSession();
    session->clearServerChoice();
    // Set before discoverServer, so that an answer delivered during that call would not be
    // overwritten. _found keeps its old value until the answer comes.
    _searching = true;
    _select->hide();
    session->discoverServer(identifier);
    emit eServerSearching();
}

void EnterpriseBox::onSearchedSucceed() {
    BoxSession *session = boxSession();
    _searching = false;
    _serverName.setText(st::contactsNameFont, session->serverName(), _textPlainOptions);
    _serverDescription.setText(st::contactsNameFont, session->serverDescription(),
                               _textPlainOptions);
    _error = QString();
    _found = true;
    updateMaxHeight();
    // Both flags are already set here, which is what lets showAll bring Select back.
    showAll();
    update();
}

void EnterpriseBox::onSearchedFailed() {
    _searching = false;
    // With the old text selected, the next typing replaces it.
    _field->selectAll();
    _field->setFocus();
    _field->showError();
    _error = lang(lng_orvoserver_invalid_eid);
    _found = false;
    updateMaxHeight();
    showAll();
    update();
}

void EnterpriseBox::onSelect() {
    // _found alone is not enough: during a repeated search it may still be true from the previous
    // answer.
    if (!_found || _searching) return;
    emit eServerSelected();
    onClose();
}

// The first edit after a failure removes the message; later ones return early without a repaint.
// _found is untouched, so a server already found stays on show while the text is edited.
void EnterpriseBox::onEidChanged() {
    if (_error.isEmpty()) return;
    _error = QString();
    update();
}

void EnterpriseBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);
    // Stays in force until textstyleRestore below, so no return may be added between the two.
    textstyleSet(&st::usernameTextStyle);
    const int fieldBottom = _field->y() + _field->height();
    const int aboutTop = fieldBottom + st::passcodePadding.bottom() + st::passcodeSkip;
    const int left = st::boxPadding.left();
    p.setPen(st::black);
    _about.drawLeft(p, left, aboutTop, descriptionWidth(), width());
    if (_found) {
        // The server's row as a chat-list row. No loader fetches the logo from its address
        // yet: the default picture of an organisation stands in its place.
        const int rowTop =
            aboutTop + 2 * _about.minHeight() + st::passcodeSkip / 2 + st::dlgPaddingVer;
        p.drawPixmapLeft(left, rowTop, width(),
                         chatDefPhoto(0)->pixCircled(st::dlgPhotoSize, st::dlgPhotoSize));
        const int textLeft = left + st::dlgPhotoSize + st::dlgPhotoPadding;
        // What is left of the description's width beside the picture; longer names and
        // descriptions are elided to it.
        const int textWidth =
            descriptionWidth() - st::dlgPhotoSize - st::dlgPhotoPadding - st::dlgPaddingHor;
        p.setPen(st::dlgNameColor);
        _serverName.drawLeftElided(p, textLeft, rowTop + st::dlgNameTop, textWidth, width());
        p.setPen(st::dlgDateColor);
        // Below the name's line: the table's own offsets would lay the two lines over each
        // other.
        _serverDescription.drawLeftElided(
            p, textLeft, rowTop + st::dlgNameTop + st::msgNameFont->height + st::dlgSep, textWidth,
            width());
    }
    textstyleRestore();
    // The message uses the strip of passcodeSkip directly under the field. The description starts
    // below that strip, so showing an error moves nothing.
    paintBoxErrorLine(p, QRect(left, fieldBottom, descriptionWidth(), st::passcodeSkip), _error,
                      style::al_left);
}

void EnterpriseBox::resizeEvent(QResizeEvent *e) {
    _field->resize(st::boxWidth - st::boxPadding.left() - st::boxPadding.right(), _field->height());
    _field->moveToLeft(st::boxPadding.left(), st::boxTitleHeight + st::passcodePadding.top(),
                       width());
    placeButtons(_search, _select);
    AbstractBox::resizeEvent(e);
}

void EnterpriseBox::hideAll() {
    _field->hide();
    _search->hide();
    _select->hide();
    AbstractBox::hideAll();
}

void EnterpriseBox::showAll() {
    _field->show();
    _search->show();
    // The same condition as in onSelect. Every path that shows the children again passes here, so
    // Select cannot reappear during a search.
    _select->setVisible(_found && !_searching);
    AbstractBox::showAll();
}

void EnterpriseBox::showDone() {
    LOG_I(QStringLiteral("Server box: shown"));
    _field->setFocus();
}
