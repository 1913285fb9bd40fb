// The window's frame: dragging it by the title bar, its resizing with the wide mode, and the
// size its screens get.

#include "app/BackgroundWidget.h"
#include "app/WindowScreens.h"
#include "app/window.h"
#include "core/settings.h"
#include "ui/style/style_auto.h"

#include <QMouseEvent>

void TWindow::wStartDrag(QMouseEvent *event) {
    _dragStart = event->globalPos() - frameGeometry().topLeft();
    _dragging = true;
}

void TWindow::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        _dragging = false;
        return;
    }
    if (!_dragging) return;
    if (isMaximized()) {
        // Restored first, where it was before maximising; the drag goes on from there.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        _dragStart = event->globalPos() - frameGeometry().topLeft();
    } else {
        move(event->globalPos() - _dragStart);
    }
}

void TWindow::mouseReleaseEvent(QMouseEvent *) { _dragging = false; }

void TWindow::bodyResized() {
    if (!_title) return;
    const bool wide = (width() >= int(st::wideModeWidth));
    if (wide != cWideMode()) {
        cSetWideMode(wide);
        updateWideMode();
    }
    layoutBody();
    emit resized(QSize(_body->width(), _body->height() - int(st::titleHeight)));
}

void TWindow::updateWideMode() {
    if (_title) _title->updateWideMode();
    if (_main) _main->updateWideMode();
    if (_settings) _settings->updateWideMode();
    if (_layerBg) _layerBg->updateWideMode();
}
