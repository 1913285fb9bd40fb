/*
 * Sizes and paints a bubble with one media row and answers the mouse and the context menu over it;
 * derived classes supply the record's state through the virtual getters. The size functions work
 * without a painter, while placeRow and paintSideButton record _rowRect and _buttonRect as they
 * paint. Mouse tests and menu hooks read those rectangles, so they follow the last paint, and
 * before the first one they match nothing. The header height computed here has to agree with how
 * far the base's paintName and paintReply move the content down.
 */
#include "history/historyUI/items/HistoryItemMediaBase.h"

#include "app/AppCorners.h"
#include "app/AppResources.h"
#include "app/OpenWith.h"
#include "history/HistoryItem.h"
#include "history/historyUI/items/HistoryItemImage.h"
#include "lang/lang.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QAction>
#include <QPainter>
#include <QPointer>

// The button's size is fixed here, so a change of label never moves the button. Subtracting the
// style's width adds padding when that width is negative: a 70 px label and a width of -24 make a
// button 94 px wide.
HistoryItemMediaBase::HistoryItemMediaBase(QString key, QObject *parent)
    : HistoryItemMessageBase(std::move(key), parent) {
    _maxBubbleWidth = int(st::msgMaxWidth);
    _minBubbleWidth = int(st::msgMinWidth);
    // One size whatever the text: "Download" sets it.
    _buttonSize = QSize(mediaSaveButtonWidths().download - int(st::mediaSaveButton.width),
                        int(st::mediaSaveButton.height));
}

// Reads _timeWidth and the two marks' flags, so it has to run after setTimestamp and after the
// flags are set, or the info line is laid out with the old width.
void HistoryItemMediaBase::updateInfoWidth() {
    _infoWidth = attentionMediaInfoWidth(_timeWidth, _out, _isSecurity, _isAttention);
}

bool HistoryItemMediaBase::needDisplayAvatar() {
    return attentionMediaShowsAvatar(_out, _with, _sender);
}

// The base asks this before it draws or measures the name, so name and avatar appear under the
// same condition.
bool HistoryItemMediaBase::needDisplayName() { return needDisplayAvatar(); }

// Mirrors the painting: the name's font height, then the reply's two lines with the padding
// paintReply leaves under them. A part of height 0 adds no padding either, so without a name or a
// reply the result is 0.
int HistoryItemMediaBase::headerHeight() {
    const int media = int(st::mediaMaxWidth);
    int h = 0;
    const int name = nameHeightByWidth(media);
    if (name > 0) h = st::msgPadding.top() + name;
    const int reply = replyHeightByWidth(media);
    if (reply > 0) h += reply + st::msgReplyPadding.bottom();
    return h;
}

void HistoryItemMediaBase::updateBubbleWidth() {
    _bubbleSize.setWidth(st::msgPadding.left() + int(st::mediaMaxWidth) + st::msgPadding.right());
}

// The row's own top and bottom paddings are added whether or not there is a header.
void HistoryItemMediaBase::updateBubbleHeight() {
    _bubbleSize.setHeight(headerHeight() + int(st::mediaThumbSize) + st::msgPadding.top() +
                          st::msgPadding.bottom());
}

// Both size calls are virtual, so a derived bubble's own size ends up in the row height. They must
// come before setHeight, which reads _bubbleSize and emits heightChanged if the sum differs.
void HistoryItemMediaBase::updateHeight() {
    updateBubbleWidth();
    updateBubbleHeight();
    setHeight(st::msgMargin.top() + _bubbleSize.height() + st::msgMargin.bottom());
}

// Expects the rectangle left after the name and the reply have moved its top down; onRow tests the
// result.
int HistoryItemMediaBase::placeRow(const QRect &rect) {
    const int left = rect.x() + st::msgPadding.left();
    _rowRect = QRect(left, rect.y(), rect.width() - st::msgPadding.left() - st::msgPadding.right(),
                     int(st::mediaThumbSize));
    return left;
}

// drawText takes a baseline, hence the ascent added to each line's top. The title is placed from
// the top of the row and the status up from the thumbnail's bottom edge. Neither text is shortened
// to room, and the painter keeps the changed font and pen on return.
void HistoryItemMediaBase::paintRowTexts(QPainter *painter, int textLeft, int top, int room,
                                         const QString &title, const QString &status,
                                         const style::Color &statusPen) {
    painter->setFont(st::mediaFont->qfont);
    painter->setPen(st::black->pen);
    painter->drawText(textLeft, top + int(st::mediaNameTop) + st::mediaFont->ascent, title);
    const int statusTop =
        top + int(st::mediaThumbSize) - int(st::mediaDetailsShift) - st::mediaFont->height;
    painter->setPen(statusPen->pen);
    painter->drawText(textLeft, statusTop + st::mediaFont->ascent, status);
    if (_isRead) return;
    const int w = st::mediaFont->width(status), dot = int(st::mediaUnreadSize);
    // The dot is dropped rather than squeezed in: a status 100 px wide, a skip of 5 and a dot of 8
    // need a room of at least 113.
    if (room < w + int(st::mediaUnreadSkip) + dot) return;
    painter->save();
    painter->setRenderHint(QPainter::HighQualityAntialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(
        _out ? (_selected ? st::mediaOutUnreadSelectColor : st::mediaOutUnreadColor)->brush
             : (_selected ? st::mediaInUnreadSelectColor : st::mediaInUnreadColor)->brush);
    painter->drawEllipse(textLeft + w + int(st::mediaUnreadSkip),
                         statusTop + (st::mediaFont->height - dot) / 2, dot, dot);
    painter->restore();
}

void HistoryItemMediaBase::paintThumb(QPainter *painter, int x, int y, const ImagePtr &thumb) {
    const int side = int(st::mediaThumbSize);
    if (!thumb->isNull() && thumb->loaded() && thumb->originWidth() > 0 &&
        thumb->originHeight() > 0) {
        painter->drawPixmap(x, y, thumb->pixSingle(side, 0, side, side));
        return;
    }
    // The load is requested from painting, and the sprite below stands in until a later paint
    // finds the thumbnail loaded.
    if (!thumb->isNull() && !thumb->loaded()) thumb->load(false, true);
    const style::sprite &cell = _out ? st::mediaDocOutImg : st::mediaDocInImg;
    painter->drawPixmap(QPoint(x, y), App::sprite(), QRect(cell));
}

const style::Color &HistoryItemMediaBase::statusColor() const {
    if (_out) return _selected ? st::mediaOutSelectColor : st::mediaOutColor;
    return _selected ? st::mediaInSelectColor : st::mediaInColor;
}

// A running download is passed along with whether a local file exists; localFile gets false here,
// while the menu's folder entry passes true.
QString HistoryItemMediaBase::buttonText() {
    return HistoryMediaParts::saveButtonText(downloading(), !localFile(false).isEmpty());
}

// Needs _bubbleRect from paintBubbleFrame of the same paint. Clearing the rectangle for an
// outgoing message keeps onButton from matching an old place.
void HistoryItemMediaBase::paintSideButton(QPainter *painter, const PaintOption &option) {
    if (_out) {
        _buttonRect = QRect();
        return;
    }
    const style::flatButton &button = st::mediaSaveButton;
    // QRect::right() is the last column inside, so 1 is added: a bubble at x 10 and 200 wide has
    // right() 209, and the gap starts at 210.
    _buttonRect = QRect(_bubbleRect.right() + 1 + int(st::mediaSaveDelta),
                        _bubbleRect.y() + (_bubbleRect.height() - _buttonSize.height()) / 2,
                        _buttonSize.width(), _buttonSize.height());
    const bool hovered = _buttonRect.contains(option.cursorPos);
    // Selection wins over hover for the background, but the text colour below follows hover alone.
    const style::Color &bg =
        _selected ? st::msgInSelectBg : (hovered ? button.overBgColor : button.bgColor);
    App::roundRect(painter, _buttonRect, bg,
                   _selected ? App::MsgInSelectBgCorners
                             : (hovered ? App::MediaSaveButtonCorners : App::MsgInBgCorners),
                   _selected ? &st::msgInSelectShadow : &st::msgInShadow);
    painter->save();
    painter->setPen((hovered ? button.overTextColor : button.textColor)->pen);
    painter->setFont(button.font->qfont);
    painter->drawText(_buttonRect.x() - int(button.width) / 2,
                      _buttonRect.y() + int(button.textTop) + button.font->ascent, buttonText());
    painter->restore();
}

// The base goes first, so its areas, such as the avatar and the receipt, keep their own cursor
// where they would overlap the row.
bool HistoryItemMediaBase::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    if (HistoryItemMessageBase::mouseShape(pos, shape)) return true;
    if (!onButton(pos) && !onRow(pos)) return false;
    shape = Qt::PointingHandCursor;
    return true;
}

PopupMenu *HistoryItemMediaBase::contextPopMenu(ShowContextOption &option) {
    return contextMenuFor(option);
}

// Open and save are offered only while nothing is downloading and cancel only while something is,
// so the two kinds never stand in one menu built from the same state.
void HistoryItemMediaBase::addOpenContextUrlActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!hasRecord() || !onRow(option.pos) || downloading()) return;
    addRelayEntry(menu, openText(), SIGNAL(openContextFile(bool)));
}

void HistoryItemMediaBase::addSaveContextActionImpl(PopupMenu *menu, ShowContextOption &option) {
    if (!hasRecord() || !onRow(option.pos) || downloading()) return;
    addRelayEntry(menu, saveText(), SIGNAL(saveContextFile(bool)));
}

void HistoryItemMediaBase::cancelContextDownloadActionImpl(PopupMenu *menu,
                                                           ShowContextOption &option) {
    if (!hasRecord() || !onRow(option.pos) || !downloading()) return;
    auto *action = new QAction(lang(lng_context_cancel_download), menu);
    // The action belongs to the menu, which may outlive this item, so the lambda holds a guarded
    // pointer. It asks downloading() again because the download can end while the menu is open.
    QPointer<HistoryItemMediaBase> self(this);
    connect(action, &QAction::triggered, action, [self] {
        if (self && self->downloading()) self->cancelDownload();
    });
    menu->addAction(action);
}

void HistoryItemMediaBase::showContextInFolderActionImpl(PopupMenu *menu,
                                                         ShowContextOption &option) {
    if (!hasRecord() || !onRow(option.pos) || downloading() || localFile(true).isEmpty()) return;
    addRelayEntry(menu,
                  lang(revealsInFinder() ? lng_context_show_in_finder : lng_context_show_in_folder),
                  SIGNAL(showContextInFolder(bool)));
}
