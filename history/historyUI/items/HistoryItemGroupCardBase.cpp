#include "history/historyUI/items/HistoryItemGroupCardBase.h"

#include "history/HistoryVoteMedia.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"

#include <QJsonDocument>
#include <QPainter>

#include <cmath>

HistoryItemGroupCardBase::HistoryItemGroupCardBase(const Look &look, QString key, QObject *parent)
    : HistoryItemCardFrame(std::move(key), parent), _look(look), _subjectText(0x7fffff) {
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

void HistoryItemGroupCardBase::updateBubbleWidth() { _bubbleSize.setWidth(int(_look.width)); }

void HistoryItemGroupCardBase::updateBubbleHeight() {
    _bubbleSize.setHeight(int(_look.marginTop) + headHeight() + int(_look.logoSize) +
                          int(_look.marginBottom) + st::msgNameFont->height +
                          st::msgPadding.bottom());
}

void HistoryItemGroupCardBase::paintUnderSubject(QPainter *, int, int, int) {}

void HistoryItemGroupCardBase::paint(QPainter *painter, const PaintOption &option) {
    QRect r;
    paintBubbleFrame(painter, option, &r);
    paintName(painter, &r);
    paintReply(painter, &r);
    const int left = r.x() + int(_look.marginLeft);
    const int top = r.y() + int(_look.marginTop);
    const int logoSize = int(_look.logoSize);
    _activeRect = QRect(left, top, r.width() - 2 * int(_look.marginLeft), logoSize);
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

void HistoryItemGroupCardBase::activate() {
    if (_openLink) _openLink->onClick(Qt::LeftButton);
}
