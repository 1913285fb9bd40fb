#include "boxes/CommentRequestBox.h"

#include "boxes/BoxTextLimits.h"
#include "boxes/SecretBoxParts.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/peer/Peer.h"
#include "session/peer/PeerEnvironment.h"
#include "ui/inputs/inputfield.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/twidget.h"

CommentRequestBox::CommentRequestBox(Xmpp::Peer *peer, const Texts &texts)
    : AbstractBox(st::boxWideWidth),
      _hint(st::boxWideWidth - st::boxPadding.left() - st::boxPadding.right()),
      _nameLine(0x7fffff),
      _secondLine(0x7fffff),
      _submit(new BoxButton(this, texts.submit, st::defaultBoxButton)),
      _field(new InputField(this, st::defaultInputField, texts.placeholder)),
      _peer(peer) {
    setBlueTitle(true);
    _nameLine.setText(st::contactsNameFont, texts.name, _textNameOptions);
    _secondLine.setText(st::contactsNameFont, texts.second, _textNameOptions);
    textstyleSet(&st::usernameTextStyle);
    _hint.setRichText(st::normalFont, texts.hint, _defaultOptions);
    _hintHeight = _hint.countHeight(contentWidth());
    textstyleRestore();
    _field->show();
    _title = texts.title;

    const double height =
        double(st::boxTitleHeight) + st::passcodePadding.top() + _field->height() +
        qMax(st::passcodePadding.bottom() + int(st::passcodeSkip), boxErrorLineHeight()) +
        _hintHeight + st::passcodeSkip + st::dlgHeight + st::boxButtonPadding.top() +
        _submit->height() + st::boxButtonPadding.bottom();
    setMaxHeight(int(height));

    connect(_submit, &Button::clicked, this, &CommentRequestBox::onSubmit);
    connect(_field, &InputField::submitted, this, [this](bool) { onSubmit(); });
    prepare();
}

Xmpp::Peer *CommentRequestBox::peer() const { return _peer.data(); }

int CommentRequestBox::contentWidth() const {
    return st::boxWideWidth - st::boxPadding.left() - st::boxPadding.right();
}

void CommentRequestBox::onSubmit() {
    const QString comment = _field->getLastText().trimmed();
    if (!BoxTextLimits::fits(comment, BoxTextLimits::kNameLimit)) {
        showFieldError(lang(lng_comments_limited_fifteen_chars));
        return;
    }
    submitComment(comment);
}

void CommentRequestBox::showFieldError(const QString &text) {
    _error = text;
    _field->selectAll();
    _field->setFocus();
    _field->showError();
    update();
}

void CommentRequestBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    paintTitle(p, _title);

    const int left = st::boxPadding.left();
    const int width = contentWidth();
    textstyleSet(&st::usernameTextStyle);
    // The error line under the field keeps its own height above the hint.
    const int hintTop =
        _field->y() + _field->height() +
        qMax(st::passcodePadding.bottom() + int(st::passcodeSkip), boxErrorLineHeight());
    p.setPen(st::black);
    _hint.drawLeft(p, left, hintTop, width, this->width());
    textstyleRestore();
    paintBoxErrorLine(p, QRect(left, _field->y() + _field->height(), width, st::passcodeSkip),
                      _error, Qt::AlignLeft | Qt::AlignVCenter);

    const int rowTop =
        int(hintTop + 2. * _hint.minHeight() + st::passcodeSkip / 2. + st::dlgPaddingVer);
    if (Xmpp::Peer *peer = _peer.data()) {
        if (Xmpp::PeerImage *photo = peer->photo()) {
            if (!photo->loaded()) photo->load();
            p.drawPixmapLeft(left, rowTop, this->width(),
                             photo->pixCircled(st::dlgPhotoSize, st::dlgPhotoSize));
        }
    }
    const int textLeft = left + st::dlgPhotoSize + st::dlgPhotoPadding;
    const int textWidth = width - textLeft - st::dlgPaddingHor;
    p.setPen(st::dlgNameColor);
    _nameLine.drawLeftElided(p, textLeft, rowTop + st::dlgNameTop, textWidth, this->width());
    p.setPen(st::dlgDateColor);
    _secondLine.drawLeftElided(p, textLeft, rowTop + st::dlgFont->height + st::dlgSep, textWidth,
                               this->width());
}

void CommentRequestBox::resizeEvent(QResizeEvent *e) {
    _field->resize(contentWidth(), _field->height());
    _field->moveToLeft(st::boxPadding.left(), st::boxTitleHeight + st::passcodePadding.top(),
                       width());
    _submit->moveToRight(st::boxButtonPadding.right(),
                         height() - st::boxButtonPadding.bottom() - _submit->height(), width());
    AbstractBox::resizeEvent(e);
}

void CommentRequestBox::hideAll() {
    _field->hide();
    _submit->hide();
    AbstractBox::hideAll();
}

void CommentRequestBox::showAll() {
    _field->show();
    _submit->show();
    AbstractBox::showAll();
}

void CommentRequestBox::showDone() { _field->setFocus(); }
