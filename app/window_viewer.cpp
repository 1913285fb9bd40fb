// The photo viewer beside the main window: made on the first photo, reused while visible,
// replaced when hidden. A photo closes the layer at once, but not the viewer it goes to.

#include "app/HistoryRegistry.h"
#include "app/WindowViewer.h"
#include "app/window.h"
#include "core/logs.h"

MediaViewWindow *TWindow::mediaView() const { return _mediaView; }

MediaViewWindow *TWindow::viewerForPhoto() {
    if (_mediaView && _mediaView->isHidden()) {
        LOG_I(QStringLiteral("MediaView: replacing the hidden viewer"));
        std::exchange(_mediaView, nullptr)->deleteLater();
    }
    if (!_mediaView) {
        WindowViewer *maker = windowViewer();
        if (!maker) {
            LOG_W(QStringLiteral("MediaView: the program has no photo viewer"));
            return nullptr;
        }
        LOG_I(QStringLiteral("MediaView: creating the viewer"));
        _mediaView = maker->createMediaView();
    }
    return _mediaView;
}

void TWindow::viewerShown(MediaViewWindow *viewer) {
    viewer->activateWindow();
    viewer->setFocus();
    LOG_I(QStringLiteral("MediaView: photo shown"));
}

void TWindow::showPhoto(PhotoData *photo, Xmpp::Peer *peer) {
    if (!photo || !peer) return;
    closeLayer(true);
    if (MediaViewWindow *viewer = viewerForPhoto()) {
        viewer->showPhoto(photo, peer);
        viewerShown(viewer);
    }
}

void TWindow::showPhoto(PhotoData *photo, HistoryItem *item) {
    if (!photo || !item) return;
    App::HistoryRegistry *histories = App::historyRegistry();
    if (!histories || !histories->itemHistory(item)) return;
    closeLayer(true);
    if (MediaViewWindow *viewer = viewerForPhoto()) {
        viewer->showPhoto(photo, item);
        viewerShown(viewer);
    }
}

void TWindow::showSingleMsgPhoto(PhotoData *photo) {
    if (!photo) return;
    closeLayer(true);
    if (MediaViewWindow *viewer = viewerForPhoto()) {
        viewer->showSingleMsgPhoto(photo);
        viewerShown(viewer);
    }
}

void TWindow::hideMediaview() {
    if (_mediaView && !_mediaView->isHidden()) _mediaView->hide();
}
