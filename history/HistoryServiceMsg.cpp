/*
 * Shows a service notice as a centred pill in the chat and as one text in the chat list and
 * notifications. initDimensions measures the unwrapped text, resize turns that into a row height
 * for the column, and draw and hasPoint rely on that height together with the history's current
 * width. Without a history the width counts as 0, so no pill is painted and no point is hit.
 */
#include "history/HistoryServiceMsg.h"

#include "app/AppBackground.h"
#include "app/AppCorners.h"
#include "history/History.h"
#include "history/HistoryHighlight.h"
#include "history/HistoryTexts.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

namespace {

// Longer notification texts are cut to this many characters and "..".
constexpr int kNotificationChars = 255;

} // namespace

HistoryServiceMsg::HistoryServiceMsg(History *history, HistoryBlock *block,
                                     const QString &messageUid, const QDateTime &date,
                                     const QString &text, HistoryMedia *media,
                                     const QString &fromName)
    : HistoryItem(history, block, messageUid, date, fromName),
      _text(st::dlgMinWidth),
      _media(media) {
    _text.setText(st::msgServiceFont, text, _historySrvOptions);
}

// The item owns the media given to its constructor, so the caller must not delete it.
HistoryServiceMsg::~HistoryServiceMsg() { delete _media; }

void HistoryServiceMsg::initDimensions() {
    _maxw = _text.maxWidth() + st::msgServicePadding.left() + st::msgServicePadding.right();
    // Text height only; resize adds the padding and margins, whereas _maxw already includes the
    // side padding.
    _minh = _text.minHeight();
}

int HistoryServiceMsg::resize(int width) {
    const QMargins &padding = st::msgServicePadding;
    width -= 2 * st::msgServiceMargin.left();
    // Leaves at least one pixel for text in a column narrower than the margins and padding.
    width = qMax(width, padding.left() + padding.right() + 1);
    const int textWidth = qMax(0, width - padding.left() - padding.right());
    // Lines are counted again only for a new text width, so code that changes _text later must
    // also reset _textWidth.
    if (textWidth != _textWidth) {
        _textWidth = textWidth;
        _textHeight = _text.countHeight(textWidth);
    }
    // A pill that fits on the row uses the unwrapped height. With a width of 300 left after the
    // margins, a _maxw of 200 takes _minh and one of 400 takes the wrapped height.
    _height = (width < _maxw ? _textHeight : _minh) + padding.top() + padding.bottom() +
              st::msgServiceMargin.top() + st::msgServiceMargin.bottom();
    return _height;
}

void HistoryServiceMsg::draw(Painter &p, uint32 selection) const {
    // A jumped-to service item fades like a message, in the incoming text style's colour.
    textstyleSet(&st::inTextStyle);
    paintHistoryHighlight(p, uuid(), history() ? history()->getWidth() : 0, _height,
                          textstyleCurrent()->selectOverlayColor->color);
    // The highlight's style is dropped before the service style is set, so each set has its
    // restore, including on the early return below.
    textstyleRestore();
    textstyleSet(&st::serviceTextStyle);
    int left = st::msgServiceMargin.left();
    int width = (history() ? history()->getWidth() : 0) - 2 * st::msgServiceMargin.left();
    if (width < 1) {
        textstyleRestore();
        return;
    }
    const int h = _height - st::msgServiceMargin.top() - st::msgServiceMargin.bottom();
    // The text is centred in the whole row, the pill only as wide as the text.
    const QRect textRect =
        QRect(left, st::msgServiceMargin.top(), width, h).marginsRemoved(st::msgServicePadding);
    // Both sides shrink equally, so the pill keeps the centre of the text: a width of 300 and a
    // _maxw of 100 move left by 100.
    if (_maxw < width) {
        left += (width - _maxw) / 2;
        width = _maxw;
    }
    const bool full = selection == FullItemSel;
    App::roundRect(p, left, st::msgServiceMargin.top(), width, h, App::msgServiceBg(),
                   full ? App::ServiceSelectBgCorners : App::ServiceBgCorners);
    p.setBrush(Qt::NoBrush);
    p.setPen(st::msgServiceColor);
    p.setFont(st::msgServiceFont);
    // A partial selection packs its start into the high 16 bits and its end into the low ones:
    // 0x00020005 selects from 2 to 5. A full selection passes an empty range, as the pill's own
    // colour shows it.
    const uint16 from = full ? 0 : uint16(selection >> 16);
    const uint16 to = full ? 0 : uint16(selection & 0xFFFF);
    _text.draw(p, textRect.x(), textRect.y(), textRect.width(), Qt::AlignCenter, 0, -1, from, to);
    textstyleRestore();
}

// Tests the full row between the margins, so points beside a narrow pill count too.
bool HistoryServiceMsg::hasPoint(int x, int y) const {
    const int width = (history() ? history()->getWidth() : 0) - 2 * st::msgServiceMargin.left();
    if (width < 1) return false;
    const QRect row(st::msgServiceMargin.left(), st::msgServiceMargin.top(), width,
                    _height - st::msgServiceMargin.top() - st::msgServiceMargin.bottom());
    return row.contains(x, y);
}

uint32 HistoryServiceMsg::adjustSelection(uint16 from, uint16 to, TextSelectType type) const {
    return _text.adjustSelection(from, to, type);
}

QString HistoryServiceMsg::inDialogsText() const {
    return _text.original(0, 0xFFFF, Text::ExpandLinksNone);
}

void HistoryServiceMsg::drawInDialog(Painter &p, const QRect &rect, bool active,
                                     const HistoryItem *&cacheFor, Text &cache) const {
    // The cache may hold another item's text; cacheFor tells whose it is, and the text is laid out
    // again only when the owner changes.
    if (cacheFor != this) {
        cacheFor = this;
        cache.setText(st::dlgHistFont, inDialogsText(), _textDlgOptions);
    }
    const QRect r = rect;
    p.setPen(active ? st::dlgActiveColor : st::dlgSystemColor);
    // Only whole lines are drawn: a height of 40 with a font height of 18 gives 2.
    cache.drawElided(p, r.left(), r.top(), r.width(), r.height() / st::dlgHistFont->height);
}

QString HistoryServiceMsg::notificationText() const {
    // Links are expanded here, unlike in the chat list, and the length is measured after that.
    const QString text = _text.original(0, 0xFFFF, Text::ExpandLinksAll);
    if (text.size() <= kNotificationChars) return text;
    return text.left(kNotificationChars) + QStringLiteral("...");
}

HistoryMedia *HistoryServiceMsg::getMedia(bool inOverview) const {
    Q_UNUSED(inOverview);
    // The item keeps its media to itself, so callers must expect null even when one was passed in.
    return nullptr;
}

void HistoryServiceMsg::plainState(TextLinkPtr &link, HistoryCursorState &state) {
    link.clear();
    state = HistoryDefaultCursorState;
}

void HistoryServiceMsg::plainSymbol(uint16 &symbol, bool &afterSymbol, bool &upon) {
    // 0xFFFF stands for no symbol; all three outputs are overwritten, so nothing from an earlier
    // hit test remains.
    symbol = 0xFFFF;
    afterSymbol = false;
    upon = false;
}
