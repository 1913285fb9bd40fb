#include "history/historyUI/items/HistoryItemCardFrame.h"

#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

HistoryItemCardFrame::HistoryItemCardFrame(QString key, QObject *parent)
    : HistoryItemMessageBase(std::move(key), parent) {}

void HistoryItemCardFrame::updateInfoWidth() {
    _infoWidth = _timeWidth + st::msgDateDelta.x();
    if (_out) _infoWidth += st::msgDateCheckSpace + st::msgCheckImg.pxWidth();
    if (_isSecurity) _infoWidth += st::msgDateCheckSpace + st::msgSecurityStatusSize;
    if (_isAttention) _infoWidth += st::msgDateCheckSpace + st::msgAttentionStatusSize;
}

int HistoryItemCardFrame::headHeight() {
    int h = 0;
    const int n = nameHeightByWidth(st::mediaMaxWidth);
    if (n > 0) h = st::msgPadding.top() + n;
    const int rh = replyHeightByWidth(st::mediaMaxWidth);
    if (rh > 0) h += rh + st::msgReplyPadding.bottom();
    return h;
}

void HistoryItemCardFrame::updateHeight() {
    updateBubbleWidth();
    updateBubbleHeight();
    setHeight(st::msgMargin.top() + _bubbleSize.height() + st::msgMargin.bottom());
}

bool HistoryItemCardFrame::needDisplayName() {
    return !_out && Xmpp::Peer::checkNameIsGroup(_with) && Xmpp::peerData()->peer(_sender);
}

bool HistoryItemCardFrame::needDisplayAvatar() { return needDisplayName(); }

bool HistoryItemCardFrame::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    if (HistoryItemMessageBase::mouseShape(pos, shape)) return true;
    if (!overActive(pos)) return false;
    shape = Qt::PointingHandCursor;
    return true;
}

bool HistoryItemCardFrame::mouseClick(QPoint pos) {
    if (HistoryItemMessageBase::mouseClick(pos)) return true;
    if (!overActive(pos)) return false;
    activate();
    return true;
}

PopupMenu *HistoryItemCardFrame::contextPopMenu(ShowContextOption &option) {
    return contextMenuFor(option);
}
