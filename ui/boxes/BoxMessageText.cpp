#include "ui/boxes/BoxMessageText.h"

#include "ui/boxes/BoxLayer.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

namespace {

int lineHeight() {
    // A line height of 0 in the style means the font's own.
    return st::boxTextStyle.lineHeight > 0 ? int(st::boxTextStyle.lineHeight)
                                           : st::boxTextFont->height;
}

int messageWidth() { return st::boxWidth - st::boxPadding.left() - st::boxButtonPadding.right(); }

} // namespace

// A word is cut into pieces only when it is wider than a whole line: one that fits moves to
// the next line whole (a name kept together by its no-break spaces among them).
BoxMessageText::BoxMessageText() : _text(messageWidth()) {}

void BoxMessageText::setText(const QString &text, bool withLinks) {
    textstyleSet(&st::boxTextStyle);
    if (withLinks) {
        _text.setRichText(st::boxTextFont, text,
                          {TextParseMultiline | TextParseLinks | TextParseRichText, 0, 0,
                           Qt::LayoutDirectionAuto});
    } else {
        _text.setText(st::boxTextFont, text, _textPlainOptions);
    }
    _width = messageWidth();
    _height = std::min(_text.countHeight(_width), kMaxLines * lineHeight());
    textstyleRestore();
}

void BoxMessageText::paint(Painter &p, int outerWidth) const {
    p.setPen(st::black);
    textstyleSet(&st::boxTextStyle);
    _text.drawLeftElided(p, st::boxPadding.left(), st::boxPadding.top(), _width, outerWidth,
                         kMaxLines, Qt::AlignLeft);
    textstyleRestore();
}

void BoxMessageText::mouseMove(QWidget *box, const QPoint &globalPos) {
    _lastMousePos = globalPos;
    updateHover(box);
}

void BoxMessageText::updateLink(QWidget *box) {
    _lastMousePos = QCursor::pos();
    updateHover(box);
}

void BoxMessageText::updateHover(QWidget *box) {
    const QPoint m = box->mapFromGlobal(_lastMousePos);
    textstyleSet(&st::boxTextStyle);
    // The hit test follows the painting, which is left-aligned for every text length.
    const TextLinkPtr link =
        _text.linkLeft(m.x() - st::boxPadding.left(), m.y() - st::boxPadding.top(), _width,
                       box->width(), Qt::AlignLeft);
    textstyleRestore();
    if (link == textlnkOver()) return;
    if (textlnkOver() == _myLink || link || box->rect().contains(m)) {
        _myLink = link;
        setTextlnkOver(link);
        box->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        box->update();
    }
}

void BoxMessageText::mousePress(QWidget *box, const QPoint &globalPos) {
    mouseMove(box, globalPos);
    if (textlnkOver()) {
        textlnkDown(textlnkOver());
        box->update();
    }
}

void BoxMessageText::mouseRelease(QWidget *box, const QPoint &globalPos, Qt::MouseButton button) {
    mouseMove(box, globalPos);
    const TextLinkPtr over = textlnkOver(), down = textlnkDown();
    textlnkDown(TextLinkPtr());
    if (over && over == down) {
        // The layer goes first (the box with it, later): the link may open another one.
        Ui::hideLayer(false);
        over->onClick(button);
    }
}

void BoxMessageText::leave(QWidget *box) {
    if (!_myLink) return;
    if (textlnkOver() == _myLink) setTextlnkOver(TextLinkPtr());
    _myLink = TextLinkPtr();
    box->setCursor(Qt::ArrowCursor);
    box->update();
}
