/*
 * Tests whether the widget covers a screen rectangle, keeps presses to itself and turns Qt's
 * resize event into a signal.
 */
#include "ui/boxes/LayeredWidget.h"

#include <QMouseEvent>

bool LayeredWidget::overlaps(const QRect &globalRect) const {
    if (isHidden() || !testAttribute(Qt::WA_OpaquePaintEvent)) return false;
    return rect().contains(QRect(mapFromGlobal(globalRect.topLeft()), globalRect.size()));
}

void LayeredWidget::mousePressEvent(QMouseEvent *event) { event->accept(); }

void LayeredWidget::resizeEvent(QResizeEvent *) { emit resized(); }
