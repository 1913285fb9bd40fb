/*
 * Sets up the box and starts its animation in the constructor; the finish signal is connected to
 * the slot that closes it.
 */
#include "ui/boxes/WaitingBox.h"

#include "ui/boxes/BlueTitle.h"
#include "ui/style/style_auto.h"

#include <QLabel>
#include <QMovie>
#include <QPainter>

namespace {

constexpr int kAnimationSide = 100;

} // namespace

WaitingBox::WaitingBox(QWidget *) : AbstractBox(st::boxWideWidth) {
    connect(this, &WaitingBox::exportHistoryFinish, this, &WaitingBox::onExportFinish);
    setCloseButtonShow(false);
    setBlueTitle(true);
    setMaxHeight(width());

    // The resources must be registered before QMovie opens its file from them.
    initBoxResources();
    _movie = new QMovie(QStringLiteral(":/ava/art/loading.gif"), QByteArray(), this);
    _label = new QLabel(this);
    _label->resize(kAnimationSide, kAnimationSide);
    _label->setMovie(_movie);
    _label->show();
    _movie->start();
    // Reads the box's size, so it has to follow setMaxHeight.
    _label->move((width() - kAnimationSide) / 2, (height() - kAnimationSide) / 2);
}

void WaitingBox::onExportFinish() { onClose(); }

void WaitingBox::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), Qt::white); }
