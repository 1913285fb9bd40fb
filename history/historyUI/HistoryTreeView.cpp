/*
 * Maps mouse positions to tree nodes and keeps a view-sized picture of the chat background as the
 * palette brush. A left press on a text node fixes where the selection starts, moves extend it,
 * and release resets the view's copy of the range. Nodes are repainted by emitting updateItemBase
 * or updating their index. The application's context item is cleared with the view's creation and
 * destruction and at the start of each menu request, then set once a node supplies a menu.
 */
#include "history/historyUI/HistoryTreeView.h"

#include "app/ItemRegistry.h"
#include "core/settings.h"
#include "history/historyUI/HistoryModel.h"
#include "history/historyUI/HistoryTreeScrollerBar.h"
#include "history/historyUI/items/HistoryItemText.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/popupmenu.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

HistoryTreeView::HistoryTreeView(QWidget *parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setExpandsOnDoubleClick(false);
    setFrameStyle(0);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryTreeView::scrolled);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The hidden bar still keeps its range and value and emits its signals, which is what the
    // overlay bar runs on.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _bar = new HistoryTreeScrollerBar(verticalScrollBar(), this);
    // The width is settled here, because resizeEvent reuses it and changes just the position and
    // height.
    _bar->resize(convertScale(6), _bar->height());
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryTreeView::rangeChanged);
    setAutoFillBackground(true);
    _waterMarkOn = Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark;
    rebuildBackground();
    _bar->raise();
    App::setContextItem(QString());
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::serverSupportGroupWaterMarkChange, this,
                &HistoryTreeView::onSupportGroupWaterMarkChanged);
    }
}

HistoryTreeView::~HistoryTreeView() { App::setContextItem(QString()); }

// The cast holds only while the model stores HistoryItemBase pointers in its indexes. Empty space
// gives null.
HistoryItemBase *HistoryTreeView::itemAt(const QPoint &pos) const {
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? static_cast<HistoryItemBase *>(index.internalPointer()) : nullptr;
}

void HistoryTreeView::onSupportGroupWaterMarkChanged() {
    _waterMarkOn = Xmpp::server().dynamicFunctionInfo.supportGroupWaterMark;
    rebuildBackground();
}

void HistoryTreeView::rebuildBackground() {
    // A view with no area would give a null pixmap, which cannot be painted on, so at least one
    // pixel is kept.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is copied below.
        QPainter p(&pixmap);
        const QPixmap *picture = cChatBackground();
        if (picture && !picture->isNull()) {
            const double ratio = qMax(1., cRetinaFactor());
            if (cTileBackground()) {
                const int tw = qMax(1, int(picture->width() / ratio));
                const int th = qMax(1, int(picture->height() / ratio));
                // Tiles are laid at the picture's size divided by the retina ratio. A
                // 600-pixel-wide picture at ratio 2 gives 300-wide tiles, and a view 700 wide
                // needs ceil(700 / 300) = 3 columns, the last one cut off.
                for (int i = 0; i < int(std::ceil(double(size.width()) / tw)); ++i) {
                    for (int j = 0; j < int(std::ceil(double(size.height()) / th)); ++j) {
                        p.drawPixmap(QRect(i * tw, j * th, tw, th), *picture);
                    }
                }
            } else {
                // The picture scaled to cover the view, centred.
                const double scale = qMax(double(size.width()) / picture->width(),
                                          double(size.height()) / picture->height());
                // The part of the picture that fills the view, in picture pixels. For a 1000x500
                // picture and a 400x400 view the scale is max(0.4, 0.8) = 0.8, so a 500x500 piece
                // is taken, starting at x = 250.
                const int fw = qMax(1, int(size.width() / scale));
                const int fh = qMax(1, int(size.height() / scale));
                const QRect from((picture->width() - fw) / 2, (picture->height() - fh) / 2, fw, fh);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawPixmap(QRect(QPoint(), size), *picture, from);
            }
        }
        // Drawn after the picture so that the watermark lies on top of it.
        if (_waterMarkOn) {
            const QPixmap &tile = _waterMark.tileFor(groupWaterMarkText(), size);
            if (!tile.isNull()) p.drawPixmap(0, 0, tile);
        }
    }
    _background = pixmap;
    QPalette palette;
    // Base is the role an item view fills its viewport with, so the brush shows behind the nodes.
    palette.setBrush(QPalette::Base, QBrush(pixmap));
    setPalette(palette);
}

void HistoryTreeView::resizeEvent(QResizeEvent *e) {
    QTreeView::resizeEvent(e);
    // Keeps the same margin above, below and to the right. If convertScale left its numbers
    // unchanged, a 300x500 view would put a bar 6 wide at x = 291, y = 3 with height 494.
    _bar->setGeometry(width() - _bar->width() - convertScale(3), convertScale(3), _bar->width(),
                      height() - convertScale(6));
    emit widthChanged(width());
    rebuildBackground();
}

void HistoryTreeView::enterEvent(QEvent *e) {
    QTreeView::enterEvent(e);
    setMouseTracking(true);
    _bar->startHide();
}

void HistoryTreeView::leaveEvent(QEvent *e) {
    QTreeView::leaveEvent(e);
    setMouseTracking(false);
    setTextlnkOver(TextLinkPtr());
    if (_hover) {
        // Emitted before _hover is cleared, so that the node can be redrawn without the pointer
        // over it.
        emit updateItemBase(_hover);
        _hover = nullptr;
    }
}

void HistoryTreeView::mousePressEvent(QMouseEvent *e) {
    QTreeView::mousePressEvent(e);
    // Reset before the button check, so a press of another button also ends a selection in
    // progress.
    _selecting = false;
    _selStart = _selEnd = 0;
    if (e->button() != Qt::LeftButton) return;
    HistoryItemBase *item = itemAt(e->pos());
    if (!item || item->itemType() != HistoryItemBase::ItemText) return;
    _textItem = static_cast<HistoryItemText *>(item);
    _textItem->setUpseletedIndex(0, 0);
    emit updateItemBase(_textItem);
    unsigned short symbol = 0;
    bool after = false, upon = false;
    if (_textItem->mouseTextSymbol(e->pos(), symbol, after, upon)) {
        _selecting = true;
        // The selection starts at a boundary between symbols: a hit on symbol 4 gives 4, or 5 when
        // the pointer is past it.
        _selStart = after ? symbol + 1 : symbol;
    }
}

void HistoryTreeView::mouseMoveEvent(QMouseEvent *e) {
    QTreeView::mouseMoveEvent(e);
    const QModelIndex index = indexAt(e->pos());
    if (!index.isValid()) return;
    auto *item = static_cast<HistoryItemBase *>(index.internalPointer());
    Qt::CursorShape shape = Qt::ArrowCursor;
    item->mouseShape(e->pos(), shape);
    setCursor(shape);
    // Moves over another node leave the range as it was, since symbol numbers belong to the node
    // first pressed.
    if (_selecting && item == _textItem) {
        unsigned short symbol = 0;
        bool after = false, upon = false;
        if (_textItem->mouseTextSymbol(e->pos(), symbol, after, upon)) {
            _selEnd = after ? symbol + 1 : symbol;
            // Dragging backwards is allowed: a start of 5 and an end of 2 are passed on as 2 and
            // 5.
            _textItem->setUpseletedIndex(qMin(_selStart, _selEnd), qMax(_selStart, _selEnd));
        }
    }
    update(index);
    if (_hover && _hover != item) emit updateItemBase(_hover);
    _hover = item;
}

void HistoryTreeView::mouseReleaseEvent(QMouseEvent *e) {
    QTreeView::mouseReleaseEvent(e);
    // Just the view's own range is reset. The text node is not told, so it keeps the last range it
    // was given.
    _selecting = false;
    _selStart = _selEnd = 0;
    if (e->button() != Qt::LeftButton) return;
    if (HistoryItemBase *item = itemAt(e->pos())) item->mouseClick(e->pos());
}

void HistoryTreeView::contextMenuEvent(QContextMenuEvent *e) {
    QAbstractScrollArea::contextMenuEvent(e);
    // Cleared before the early returns, so a request that opens no menu leaves no earlier node's
    // key behind.
    App::setContextItem(QString());
    // The scroll area's handler ignores the event; accepting it keeps it from passing to the
    // parent widget.
    e->accept();
    HistoryItemBase *item = itemAt(e->pos());
    if (!item) return;
    HistoryItemBase::ShowContextOption option;
    option.pos = e->pos();
    PopupMenu *menu = item->contextPopMenu(option);
    if (!menu) return;
    App::setContextItem(item->key());
    // Nothing here keeps the menu pointer, so the menu is told to delete itself once hidden.
    menu->deleteOnHide(true);
    menu->popup(e->globalPos());
}
