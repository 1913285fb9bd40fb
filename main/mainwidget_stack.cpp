// The topic side panel over the chat, the search restricted to one chat and the overview's
// media-type dropdown. The pages and the back stack themselves are in mainwidget_navigation.cpp.

#include "main/mainwidget.h"

#include "app/window.h"
#include "chat/Dropdown.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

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

void MainWidget::createMediaTypeDropdown() {
    _mediaType = new Dropdown(this, st::dropdownDef);
    // The rows take the look of the chat screen's attach rows, as text alone: no sprite cell
    // stands for these kinds, so the text starts where the icon would.
    style::iconedButton row = st::dropdownAttachDocument;
    row.icon = row.downIcon = style::sprite();
    row.textPos.setX(row.iconPos.x());
    row.downTextPos.setX(row.downIconPos.x());
    row.width = -2 * row.iconPos.x();
    const struct {
        LangKey text;
        void (MainWidget::*slot)();
    } kinds[] = {
        {lng_media_type_photos, &MainWidget::onPhotosSelect},
        {lng_media_type_videos, &MainWidget::onVideosSelect},
        {lng_media_type_songs, &MainWidget::onSongsSelect},
        {lng_media_type_files, &MainWidget::onDocumentsSelect},
        {lng_media_type_audios, &MainWidget::onAudiosSelect},
        {lng_media_type_links, &MainWidget::onLinksSelect},
    };
    for (const auto &kind : kinds) {
        IconedButton *button =
            _mediaType->addButton(new IconedButton(_mediaType, row, lang(kind.text)));
        connect(button, &Button::clicked, this, kind.slot);
    }
}

void MainWidget::updateMediaTypeOwner() {
    QWidget *owner = _overview ? _topBar->mediaTypeButton() : nullptr;
    if (owner == _mediaTypeOwner) return;
    if (_mediaTypeOwner) _mediaTypeOwner->removeEventFilter(_mediaType);
    _mediaTypeOwner = owner;
    if (owner) {
        owner->installEventFilter(_mediaType);
    } else {
        _mediaType->fastHide();
    }
}

void MainWidget::switchMediaType(MediaOverviewType type) {
    if (_overview) _overview->switchType(type);
    _mediaType->hideStart();
}

void MainWidget::onPhotosSelect() { switchMediaType(OverviewPhotos); }

void MainWidget::onVideosSelect() { switchMediaType(OverviewVideos); }

void MainWidget::onSongsSelect() { switchMediaType(OverviewSongs); }

void MainWidget::onDocumentsSelect() { switchMediaType(OverviewFiles); }

void MainWidget::onAudiosSelect() { switchMediaType(OverviewVoiceMessages); }

void MainWidget::onLinksSelect() { switchMediaType(OverviewLinks); }
