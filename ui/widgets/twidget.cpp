#include "ui/widgets/twidget.h"

#include "core/settings.h"
#include "ui/widgets/mediaservices.h"

#include <QCoreApplication>
#include <QResizeEvent>

void Painter::drawTextAt(int x, int y, const QString &text) {
    drawText(x, y + fontMetrics().ascent(), text);
}

void Painter::drawTextLeft(int x, int y, int outerw, const QString &text, int textWidth) {
    if (rtl()) {
        if (textWidth < 0) textWidth = fontMetrics().horizontalAdvance(text);
        x = outerw - x - textWidth;
    }
    drawTextAt(x, y, text);
}

void Painter::drawTextRight(int x, int y, int outerw, const QString &text, int textWidth) {
    if (!rtl()) {
        if (textWidth < 0) textWidth = fontMetrics().horizontalAdvance(text);
        x = outerw - x - textWidth;
    }
    drawTextAt(x, y, text);
}

int Painter::mirroredPixmapX(int x, int outerw, int pixelWidth, qreal ratio) {
    return int(double(outerw - x) - double(pixelWidth) / ratio);
}

void Painter::drawPixmapLeft(int x, int y, int outerw, const QPixmap &pix) {
    if (rtl()) x = mirroredPixmapX(x, outerw, pix.width(), pix.devicePixelRatio());
    drawPixmap(QPoint(x, y), pix);
}

void Painter::drawPixmapLeft(int x, int y, int outerw, const QPixmap &pix, const QRect &from) {
    if (rtl()) x = mirroredPixmapX(x, outerw, from.width(), pix.devicePixelRatio());
    drawPixmap(QPoint(x, y), pix, from);
}

void Painter::drawPixmapRight(int x, int y, int outerw, const QPixmap &pix) {
    if (!rtl()) x = mirroredPixmapX(x, outerw, pix.width(), pix.devicePixelRatio());
    drawPixmap(QPoint(x, y), pix);
}

void Painter::drawPixmapRight(int x, int y, int outerw, const QPixmap &pix, const QRect &from) {
    if (!rtl()) x = mirroredPixmapX(x, outerw, from.width(), pix.devicePixelRatio());
    drawPixmap(QPoint(x, y), pix, from);
}

void Painter::drawSpriteLeft(int x, int y, int outerw, const style::sprite &s) {
    drawPixmapLeft(x, y, outerw, Ui::spriteSheet(), s);
}

void Painter::drawSpriteRight(int x, int y, int outerw, const style::sprite &s) {
    drawPixmapRight(x, y, outerw, Ui::spriteSheet(), s);
}

void Painter::drawSprite(const QPoint &p, const style::sprite &s) {
    drawPixmap(p, Ui::spriteSheet(), s);
}

void Painter::drawSpriteCenter(const QRect &r, const style::sprite &s) {
    const QPoint p(r.x() + (r.width() - s.pxWidth()) / 2, r.y() + (r.height() - s.pxHeight()) / 2);
    drawPixmap(p, Ui::spriteSheet(), s);
}

void moveWidgetToLeft(QWidget *widget, int x, int y, int outerw) {
    if (rtl()) {
        if (outerw <= 0 && widget->parentWidget()) outerw = widget->parentWidget()->width();
        x = outerw - x - widget->width();
    }
    widget->move(x, y);
}

void TWidget::moveToLeft(int x, int y, int outerw) { moveWidgetToLeft(this, x, y, outerw); }

void TWidget::moveToRight(int x, int y, int outerw) {
    if (!rtl()) {
        if (outerw <= 0 && parentWidget()) outerw = parentWidget()->width();
        x = outerw - x - width();
    }
    move(x, y);
}

void TWidget::enterEvent(QEvent *e) {
    if (TWidget *p = tparent()) p->leaveToChildEvent(e);
    QWidget::enterEvent(e);
}

void TWidget::leaveEvent(QEvent *e) {
    if (TWidget *p = tparent()) p->enterFromChildEvent(e);
    QWidget::leaveEvent(e);
}

namespace {

void sendResizeEvents(QWidget *target) {
    QResizeEvent e(target->size(), QSize());
    QCoreApplication::sendEvent(target, &e);
    target->setAttribute(Qt::WA_PendingResizeEvent, false);
    for (QObject *child : target->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && w->testAttribute(Qt::WA_PendingResizeEvent)) {
            sendResizeEvents(w);
        }
    }
}

} // namespace

void myEnsureResized(QWidget *target) {
    if (!target) return;
    if (target->testAttribute(Qt::WA_PendingResizeEvent) ||
        !target->testAttribute(Qt::WA_WState_Created)) {
        sendResizeEvents(target);
    }
}

QPixmap myGrab(TWidget *target, QRect rect) {
    myEnsureResized(target);
    if (rect.isNull()) rect = target->rect();
    const qreal factor = cRetinaFactor();
    QPixmap result(rect.size() * factor);
    result.setDevicePixelRatio(factor);
    result.fill(Qt::transparent);
    target->grabStart();
    target->render(&result, QPoint(), QRegion(rect), QWidget::DrawChildren | QWidget::IgnoreMask);
    target->grabFinish();
    return result;
}
