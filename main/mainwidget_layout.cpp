// The content's frame: where its children lie in the wide (list beside chat) and narrow (one
// at a time) layouts and which of them show, the painting of the slide-in, where the keyboard
// focus goes, the content's own shortcuts, the width of the chat title's status line, and the
// hand-over of a newly chosen chat background.

#include "main/mainwidget.h"

#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/Dropdown.h"
#include "chat/HistoryHider.h"
#include "chat/ScreenShotStarter.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

int MainWidget::columnWidthFor(int width) {
    return qBound(int(st::dlgMinWidth), width * 5 / 14, int(st::dlgMaxWidth));
}

void MainWidget::resizeEvent(QResizeEvent *) {
    const int w = width(), h = height();
    const bool wide = cWideMode();
    const int barHeight = _topBar->isHidden() ? 0 : int(st::topBarHeight);
    _dialogsWidth = wide ? columnWidthFor(w) : w;
    const int left = wide ? _dialogsWidth : 0;
    _dialogs->setGeometry(0, 0, _dialogsWidth, h);
    _topBar->setGeometry(left, 0, w - left, int(st::topBarHeight));
    const QRect page(left, barHeight, w - left, h - barHeight);
    _history->setGeometry(page);
    if (_hider) _hider->setGeometry(left, 0, w - left, h);
    if (!_sideBar->isHidden()) {
        _sideBar->setBoundings(QRect(page.x(), _topBar->y(), page.width(), h), wide);
    }
    _mediaType->move(w - _mediaType->width(), int(st::topBarHeight));
    if (_profile) _profile->setGeometry(page);
    if (_overview) _overview->setGeometry(page);
    _contentScrollAddToY = 0;
}

void MainWidget::onParentResize(const QSize &size) { resize(size); }

void MainWidget::showAll() {
    if (!_sideBar->sideBarWith().isEmpty()) _sideBar->show();
    const bool page = _profile || _overview;
    if (cWideMode()) {
        if (_hider) {
            _hider->show();
            // The chooser asks its question itself beside the list.
            if (std::exchange(_forwardConfirm, nullptr) && _window) _window->hideLayer(true);
        }
        _dialogs->show();
        if (_overview) {
            _overview->show();
        } else if (_profile) {
            _profile->show();
        } else {
            _history->show();
            resizeEvent(nullptr);
        }
        _topBar->setVisible(page || _history->peer());
    } else {
        if (_hider) {
            _hider->hide();
            // The chosen chat is confirmed in a box here: the layer has no room beside the
            // list.
            if (!_forwardConfirm && _hider->wasOffered()) showForwardConfirm();
        }
        const bool choosing = selectingPeer(false);
        if (choosing) {
            _dialogs->show();
            _history->hide();
            _sideBar->hide();
            if (_overview) _overview->hide();
            if (_profile) _profile->hide();
            _topBar->hide();
        } else if (_overview) {
            _overview->show();
        } else if (_profile) {
            _profile->show();
        } else if (_history->peer()) {
            _history->show();
            resizeEvent(nullptr);
        } else {
            _dialogs->show();
            _history->hide();
            _sideBar->hide();
        }
        if (!choosing && (page || _history->peer())) {
            _topBar->show();
            _dialogs->hide();
        }
    }
    resizeEvent(nullptr);
    if (_window) _window->checkHistoryActivation();
}

void MainWidget::hideAll() {
    _dialogs->hide();
    _history->hide();
    if (_profile) _profile->hide();
    if (_overview) _overview->hide();
    _sideBar->hide();
    _topBar->hide();
    _mediaType->fastHide();
}

void MainWidget::updateWideMode() {
    // A slide shows the children again when it ends.
    if (!_a_show.animating()) showAll();
    _topBar->updateWideMode();
    _history->updateWideMode();
    if (_overview) _overview->updateWideMode();
    if (_profile) _profile->updateWideMode();
}

void MainWidget::paintEvent(QPaintEvent *) {
    if (_background) checkChatBackground();
    if (!_a_show.animating()) return;
    QPainter p(this);
    _showSlide.paint(p, width(), height());
}

void MainWidget::activate() {
    if (_a_show.animating()) return;
    if (!_profile && !_overview) {
        if (_hider) {
            if (_hider->wasOffered()) {
                _hider->setFocus();
            } else {
                _dialogs->activate();
            }
        } else if (_window && !_window->layerShown()) {
            // Files handed over from outside wait for a target.
            if (!cSendPaths().isEmpty()) {
                forwardLayer(-1);
            } else if (_history->peer()) {
                _history->activate();
            } else {
                _dialogs->activate();
            }
        }
    }
    if (_window) _window->fixOrder();
}

void MainWidget::setInnerFocus() {
    if (!_hider && _history->peer()) {
        if (_overview) {
            _overview->activate();
        } else if (_profile) {
            _profile->activate();
        } else {
            _history->setInnerFocus();
        }
    } else if (_hider && _hider->wasOffered()) {
        _hider->setFocus();
    } else if (_overview) {
        _overview->activate();
    } else if (_profile) {
        _profile->activate();
    } else {
        _dialogs->activate();
    }
}

bool MainWidget::needBackButton() const {
    return _profile || _overview || (_history->peer() && !_history->peer()->name().isEmpty());
}

void MainWidget::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_S && (e->modifiers() & Qt::ControlModifier)) {
        if (TitleBar *title = _window ? _window->getTitle() : nullptr) title->onOrvoClicked();
        return;
    }
    const int type = ScreenShotStarter::screenShotTypeForKey(e->key(), e->modifiers());
    if (type >= 0) {
        ScreenShotStarter::startScreenShot(DBIScreenShotType(type));
        return;
    }
    e->ignore();
}

void MainWidget::updateOnlineDisplay() {
    if (App::main() != this) return;
    const int left = _history->x();
    const int buttons =
        st::sysCls.icon.pxWidth() + st::sysRes.icon.pxWidth() + st::sysMin.icon.pxWidth();
    _history->updateOnlineDisplay(left, width() - left - 2 * int(st::sysBtnDelta) - buttons);
}

void MainWidget::setChatBackground(const App::WallPaper &paper) {
    _background = std::make_unique<App::WallPaper>(paper);
    _background->full->load();
    checkChatBackground();
}

void MainWidget::checkChatBackground() {
    if (!_background || !_background->full->loaded()) return;
    const Image *full = _background->full.get();
    const int32 id = _background->id;
    if (full->isNull()) {
        App::initBackground(App::kDefaultBackground, QImage(), false);
    } else if (id == App::kBuiltInBackground || id == App::kDefaultBackground) {
        App::initBackground(id, QImage(), false);
    } else {
        App::initBackground(id, full->pix().toImage(), false);
    }
    _background.reset();
    QTimer::singleShot(0, this, qOverload<>(&MainWidget::update));
}

QImage MainWidget::newBackgroundThumb() const {
    if (!_background || _background->thumb->isNull()) return QImage();
    return _background->thumb->pix().toImage();
}
