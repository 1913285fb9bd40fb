// The main window's modal layer: one host at a time over the title bar and the screens.

#include "app/BackgroundWidget.h"
#include "app/window.h"
#include "core/logs.h"
#include "ui/boxes/LayeredWidget.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

TWindow::NewGroupBoxMaker windowNewGroupBoxMaker = nullptr;

} // namespace

TWindow::NewGroupBoxMaker TWindow::setNewGroupBoxMaker(NewGroupBoxMaker maker) {
    return std::exchange(windowNewGroupBoxMaker, maker);
}

TWindow::NewGroupBoxMaker TWindow::newGroupBoxMaker() { return windowNewGroupBoxMaker; }

void TWindow::onShowNewGroup() {
    LayeredWidget *box = windowNewGroupBoxMaker ? windowNewGroupBoxMaker() : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("Window layer: no new group box in this program"));
        return;
    }
    replaceLayer(box);
}

void TWindow::showLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) {
    const bool fast = forceFast || layerShown();
    hideLayer(true);
    _layerBg = new BackgroundWidget(_body, box, !noShadow);
    _layerBg->setLayerHold(hold);
    if (fast) _layerBg->showFast();
    fixOrder();
    LOG_I(QStringLiteral("Window layer: %1 shown")
              .arg(QLatin1String(box ? box->metaObject()->className() : "nothing")));
}

void TWindow::replaceLayer(LayeredWidget *box, bool forceFast, bool hold, bool noShadow) {
    if (_layerBg) {
        _layerBg->replaceInner(box);
    } else {
        showLayer(box, forceFast, hold, noShadow);
    }
}

void TWindow::showLayerLast(LayeredWidget *box) {
    if (_layerBg) {
        _layerBg->showLast(box);
    } else {
        showLayer(box);
    }
}

void TWindow::takeAwayLayer(LayeredWidget *box) {
    if (_layerBg) _layerBg->takeAwayInner(box);
}

void TWindow::hideLayer(bool fast) {
    closeLayer(fast);
    hideMediaview();
}

void TWindow::closeLayer(bool fast) {
    if (!_layerBg) return;
    _layerBg->onClose();
    if (fast) {
        BackgroundWidget *host = std::exchange(_layerBg, nullptr);
        host->hide();
        host->deleteLater();
    }
}

bool TWindow::hideInnerLayer() { return _layerBg ? _layerBg->onInnerClose() : true; }

void TWindow::layerFinishedHide(BackgroundWidget *host) {
    if (!host || host != _layerBg) return;
    // Later, outside the host's own animation step or the box's destruction. Only while the
    // host is still the window's layer: a new layer shown in between stays up.
    QPointer<BackgroundWidget> finished(host);
    QTimer::singleShot(0, this, [this, finished] {
        if (finished && finished == _layerBg) layerHidden();
    });
}

void TWindow::layerHidden() {
    if (BackgroundWidget *host = std::exchange(_layerBg, nullptr)) {
        host->hide();
        host->deleteLater();
    }
    hideMediaview();
    setInnerFocus();
}

void TWindow::noBox(BackgroundWidget *host) {
    if (host == _layerBg) _layerBg = nullptr;
}
