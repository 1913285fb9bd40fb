#include "history/historyUI/items/HistoryItemGroupCardBase.h"

#include "history/HistoryVoteMedia.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QJsonDocument>
#include <QPainter>

#include <cmath>

HistoryItemGroupCardBase::HistoryItemGroupCardBase(const Look &look, QString key, QObject *parent)
    : HistoryItemMessageBase(std::move(key), parent), _look(look), _subjectText(0x7fffff) {
    _maxBubbleWidth = int(look.width);
    _minBubbleWidth = int(st::msgMinWidth);
}

qint64 HistoryItemGroupCardBase::readId(const QJsonObject &object, const char *key) {
    const QJsonValue v = object.value(QLatin1String(key));
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18) return 0;
    return qint64(d);
}

int HistoryItemGroupCardBase::subjectWidth() const {
    return int(_look.width) -
           (int(_look.marginLeft) + int(_look.logoSize) + int(_look.logoSubjectSkip)) -
           int(_look.marginRight);
}

QJsonObject HistoryItemGroupCardBase::readCard(const QString &group, const QString &content,
                                               const char *idKey, const char *subjectKey) {
    _content = content;
    _group = group;
    const QJsonObject object = QJsonDocument::fromJson(content.toUtf8()).object();
    _id = readId(object, idKey);
    const QString subject = object.value(QLatin1String(subjectKey)).toString();
    const int width = qMax(1, subjectWidth());
    // The message list's cards cut the subject by the same rule.
    const QString shown = HistoryGroupCard::shortenSubject(subject, _look.subjectFont, width);
    _subjectText = Text(width);
    _subjectText.setText(_look.subjectFont, shown, _defaultOptions);
    _subjectHeight = _subjectText.countHeight(width);
    _openLink = makeLink(group, _id);
    return object;
}

void HistoryItemGroupCardBase::updateInfoWidth() {
    _infoWidth = _timeWidth + st::msgDateDelta.x();
    if (_out) _infoWidth += st::msgDateCheckSpace + st::msgCheckImg.pxWidth();
    if (_isSecurity) _infoWidth += st::msgDateCheckSpace + st::msgSecurityStatusSize;
    if (_isAttention) _infoWidth += st::msgDateCheckSpace + st::msgAttentionStatusSize;
}

int HistoryItemGroupCardBase::headHeight() {
    int h = 0;
    const int n = nameHeightByWidth(st::mediaMaxWidth);
    if (n > 0) h = st::msgPadding.top() + n;
    const int rh = replyHeightByWidth(st::mediaMaxWidth);
    if (rh > 0) h += rh + st::msgReplyPadding.bottom();
    return h;
}

void HistoryItemGroupCardBase::updateBubbleWidth() { _bubbleSize.setWidth(int(_look.width)); }

void HistoryItemGroupCardBase::updateBubbleHeight() {
    _bubbleSize.setHeight(int(_look.marginTop) + headHeight() + int(_look.logoSize) +
                          int(_look.marginBottom) + st::msgNameFont->height +
                          st::msgPadding.bottom());
}

void HistoryItemGroupCardBase::updateHeight() {
    updateBubbleWidth();
    updateBubbleHeight();
    setHeight(st::msgMargin.top() + _bubbleSize.height() + st::msgMargin.bottom());
}

bool HistoryItemGroupCardBase::needDisplayName() {
    return !_out && Xmpp::Peer::checkNameIsGroup(_with) && Xmpp::peerData()->peer(_sender);
}

bool HistoryItemGroupCardBase::needDisplayAvatar() { return needDisplayName(); }

void HistoryItemGroupCardBase::paintUnderSubject(QPainter *, int, int, int) {}

void HistoryItemGroupCardBase::paint(QPainter *painter, const PaintOption &option) {
    QRect r;
    paintBubbleFrame(painter, option, &r);
    paintName(painter, &r);
    paintReply(painter, &r);
    const int left = r.x() + int(_look.marginLeft);
    const int top = r.y() + int(_look.marginTop);
    const int logoSize = int(_look.logoSize);
    _clickRect = QRect(left, top, r.width() - 2 * int(_look.marginLeft), logoSize);
    const QPixmap pixmap = logo();
    if (!pixmap.isNull()) painter->drawPixmap(QRect(left, top, logoSize, logoSize), pixmap);
    const int x = left + logoSize + int(_look.logoSubjectSkip);
    const int w = qMax(1, r.right() - x - int(_look.marginRight));
    int y = r.y() + int(_look.subjectMarginTop);
    painter->setFont(_look.subjectFont->qfont);
    painter->setPen(st::black->pen);
    _subjectText.draw(*painter, x, y, w, Qt::AlignLeft | Qt::AlignTop);
    y += _subjectHeight;
    paintUnderSubject(painter, x, y, w);
    painter->setPen(st::boxScrollShadowBg->pen);
    const int d = top + logoSize + int(_look.marginBottom);
    painter->drawLine(r.x(), d, r.right(), d);
    finishBubbleFrame(painter, option);
}

bool HistoryItemGroupCardBase::mouseShape(QPoint pos, Qt::CursorShape &shape) {
    if (HistoryItemMessageBase::mouseShape(pos, shape)) return true;
    if (_clickRect.isValid() && _clickRect.contains(pos)) {
        shape = Qt::PointingHandCursor;
        return true;
    }
    return false;
}

bool HistoryItemGroupCardBase::mouseClick(QPoint pos) {
    if (HistoryItemMessageBase::mouseClick(pos)) return true;
    if (!_clickRect.isValid() || !_clickRect.contains(pos)) return false;
    if (_openLink) _openLink->onClick(Qt::LeftButton);
    return true;
}

PopupMenu *HistoryItemGroupCardBase::contextPopMenu(ShowContextOption &option) {
    return contextMenuFor(option);
}
