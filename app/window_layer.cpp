// The main window's modal layer: one host at a time over the title bar and the screens.

#include "app/BackgroundWidget.h"
#include "app/window.h"
#include "core/logs.h"
#include "ui/boxes/LayeredWidget.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

TWindow::GroupBoxes *windowGroupBoxes = nullptr;

} // namespace

TWindow::GroupBoxes::~GroupBoxes() = default;

TWindow::GroupBoxes *TWindow::setGroupBoxes(GroupBoxes *boxes) {
    return std::exchange(windowGroupBoxes, boxes);
}

TWindow::GroupBoxes *TWindow::groupBoxes() { return windowGroupBoxes; }

bool TWindow::groupBoxStarts() {
    if (isHidden()) showFromTray();
    return _main != nullptr;
}

void TWindow::showGroupBox(LayeredWidget *box, const char *what) {
    if (!box) {
        LOG_W(QStringLiteral("Window layer: no %1 box in this program").arg(QLatin1String(what)));
        return;
    }
    replaceLayer(box);
}

void TWindow::onShowNewGroup() {
    if (!groupBoxStarts()) return;
    showGroupBox(windowGroupBoxes ? windowGroupBoxes->newGroupBox() : nullptr, "new group");
}

void TWindow::onShowNewChannel() {
    if (!groupBoxStarts()) return;
    showGroupBox(windowGroupBoxes ? windowGroupBoxes->newChannelBox() : nullptr, "new channel");
}

void TWindow::onShowGroupCreateByPublicUser(QStringList members, QString name, QString subject,
                                            const QImage &photo) {
    if (!groupBoxStarts()) return;
    showGroupBox(windowGroupBoxes
                     ? windowGroupBoxes->createByPublicUserBox(members, name, subject, photo)
                     : nullptr,
                 "public user select");
}

void TWindow::onShowGroupInvitePublicUser(QStringList members, QString name, Xmpp::Group *group) {
    if (!groupBoxStarts()) return;
    showGroupBox(windowGroupBoxes ? windowGroupBoxes->invitePublicUserBox(members, name, group)
                                  : nullptr,
                 "public user select");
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
    // A host fading out goes with every box it holds: a box opened meanwhile (a file pasted
    // right after the last one was sent) gets a layer of its own.
    if (_layerBg && !_layerBg->hiding()) {
        _layerBg->replaceInner(box);
    } else {
        showLayer(box, forceFast, hold, noShadow);
    }
}

void TWindow::showLayerLast(LayeredWidget *box) {
    if (_layerBg && !_layerBg->hiding()) {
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
