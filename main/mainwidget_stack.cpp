// The topic side panel over the chat, the search restricted to one chat and the overview's
// media-type dropdown. The pages and the back stack themselves are in mainwidget_navigation.cpp.

#include "main/mainwidget.h"

#include "app/window.h"
#include "core/settings.h"
#include "main/mainpages.h"

void MainWidget::showPartHistory(const QString &peer, const QString &member) {
    _sideBar->setPeer(peer, member);
    showSideBar();
}

void MainWidget::showTopicHistory(const QString &peer, const QString &topic) {
    _sideBar->setTopic(peer, topic);
    showSideBar();
}

void MainWidget::showSideBar() {
    // Over the chat screen, from the top bar down to the content's bottom; an empty panel
    // is placed, shown and focused all the same.
    _sideBar->setBoundings(QRect(_history->x(), _topBar->y(), _history->width(), height()),
                           cWideMode());
    _sideBar->animationShow();
    _sideBar->setFocus();
    _history->stopAnimActive();
}

void MainWidget::onSideBarClosed() {
    _sideBar->setPeer(QString(), QString());
    _sideBar->hide();
    if (_window) _window->setInnerFocus();
}

void MainWidget::removePartMsgByID(const QString &uid) { _sideBar->removeMsgByID(uid); }

void MainWidget::searchInPeer(Xmpp::Peer *peer) {
    _dialogs->searchInPeer(peer);
    if (cWideMode()) {
        _dialogs->activate();
    } else {
        _dialogs->dialogsToUp();
        showDialogs();
    }
}

void MainWidget::switchMediaType(MediaOverviewType type) {
    if (_overview) _overview->switchType(type);
    if (_mediaType) QMetaObject::invokeMethod(_mediaType, "hideStart");
}

void MainWidget::onPhotosSelect() { switchMediaType(OverviewPhotos); }

void MainWidget::onVideosSelect() { switchMediaType(OverviewVideos); }

void MainWidget::onSongsSelect() { switchMediaType(OverviewSongs); }

void MainWidget::onDocumentsSelect() { switchMediaType(OverviewFiles); }

void MainWidget::onAudiosSelect() { switchMediaType(OverviewVoiceMessages); }

void MainWidget::onLinksSelect() { switchMediaType(OverviewLinks); }
