#include "chat/HistoryWidget.h"

#include "app/AppResources.h"
#include "chat/ChatScreenHost.h"
#include "core/settings.h"
#include "history/AttentionPanel.h"
#include "history/History.h"
#include "history/HistoryListContent.h"
#include "history/PinnerWidget.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/registry/GroupTopManager.h"
#include "ui/style/style_auto.h"

#include <QCoreApplication>
#include <QWheelEvent>

namespace {

ChatScreenHost *gHost = nullptr;

} // namespace

namespace Chat {

ChatScreenHost *chatScreenHost() { return gHost; }

ChatScreenHost *setChatScreenHost(ChatScreenHost *host) {
    ChatScreenHost *was = gHost;
    gHost = host;
    return was;
}

} // namespace Chat

HistoryWidget::HistoryWidget(QWidget *parent)
    : HistoryWidgetBase(parent),
      _replyCancel(this, st::replyCancel),
      _scroll(this, st::historyScroll, false),
      _toEnd(this, st::historyToEnd),
      _mentions(this),
      _members(this),
      _field(this, this, st::taMsgField, lang(lng_message_ph)),
      _screenShotMenu(this, st::dropdownDef),
      _attachMenu(this, st::dropdownDef),
      _emojiPan(this),
      _documentDrop(this),
      _photoDrop(this),
      _fileCacheQueue(this, 5000),
      _showAnimation(animFunc(this, &HistoryWidget::animStep_show)),
      _coordUnder(0),
      _coordOver(0),
      _shadowOpacity(0.),
      _sideShadow(this, st::shadowColor),
      _topShadow(this, st::shadowColor) {
    _scroll.setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);

    connect(&_toEnd, SIGNAL(clicked()), this, SLOT(onHistoryToEnd()));
    connect(&_replyCancel, SIGNAL(clicked()), this, SLOT(onReplyForwardPreviewCancel()));

    _field.hide();
    _field.installFieldEventFilter(&_members);
    _field.installFieldEventFilter(&_mentions);
    _field.installAttachEventFilter(&_attachMenu);
    _field.installEmojiEventFilter(&_emojiPan);
    _field.installScreenShotEventFilter(&_screenShotMenu);
    _field.stackUnder(&_mentions);

    connect(&_emojiPan, SIGNAL(emojiSelected(EmojiPtr)), &_field, SIGNAL(emojiSelected(EmojiPtr)));

    _activeAnimTimer.setSingleShot(false);
    connect(&_activeAnimTimer, SIGNAL(timeout()), this, SLOT(onAnimActiveStep()));
    _saveDraftTimer.setSingleShot(true);
    connect(&_saveDraftTimer, SIGNAL(timeout()), this, SLOT(onDraftSave()));
    _previewTimer.setSingleShot(true);
    connect(&_previewTimer, &QTimer::timeout, this, &HistoryWidget::onPreviewTimeout);

    _replyCancel.hide();
    _scroll.hide();
    _scroll.move(0, 0);
    updateScrollColors();
    _toEnd.hide();
    _toEnd.installEventFilter(this);
    _mentions.hide();
    connect(&_mentions, SIGNAL(chosen(QString, QString)), this,
            SLOT(onMentionHashtagOrBotCommandInsert(QString, QString)));
    _members.hide();
    _members.move(0, 0);
    connect(&_members, SIGNAL(chosen(PeerName)), this, SLOT(onChooseMember(PeerName)));

    connect(_attachMenu.addButton(new IconedButton(
                this, st::dropdownAttachDocument, *App::dropDocumentIcon(), lang(lng_attach_file))),
            SIGNAL(clicked()), this, SLOT(onDocumentSelect()));
    connect(_attachMenu.addButton(new IconedButton(this, st::dropdownAttachPhoto,
                                                   *App::dropPhotoIcon(), lang(lng_attach_photo))),
            SIGNAL(clicked()), this, SLOT(onPhotoSelect()));
    connect(_screenShotMenu.addButton(
                new IconedButton(this, st::dropdownScreenShot, *App::screenShotShowAppIcon(),
                                 QString(lang(lng_screen_shot_with_app)) +
                                     QString(lang(lng_scerren_shot_with_app_hotkey)))),
            SIGNAL(clicked()), this, SLOT(onScreenShotWithAppSelect()));
    connect(_screenShotMenu.addButton(
                new IconedButton(this, st::dropdownScreenShot, *App::screenShotHideAppIcon(),
                                 QString(lang(lng_screen_shot_without_app)) +
                                     QString(lang(lng_screen_shot_without_app_hotkey)))),
            SIGNAL(clicked()), this, SLOT(onScreenShotWithoutAppSelect()));

    _screenShotMenu.hide();
    _attachMenu.hide();
    _emojiPan.hide();
    _documentDrop.hide();
    _photoDrop.hide();
    _topShadow.hide();
    _sideShadow.setVisible(cWideMode());

    connect(&_documentDrop, SIGNAL(dropped(DroppedMimeData)), this,
            SLOT(onDocumentDrop(DroppedMimeData)));
    connect(&_photoDrop, SIGNAL(dropped(DroppedMimeData)), this,
            SLOT(onPhotoDrop(DroppedMimeData)));

    if (auto *manager = Xmpp::manager()) {
        connect(manager, SIGNAL(historyMsgPulled(Xmpp::Peer *)), this,
                SLOT(onHistoryMsgPulled(Xmpp::Peer *)));
    }
    if (auto *tops = GroupTopManager::shareInstance()) {
        connect(tops, SIGNAL(groupTopRequested(QString)), this, SLOT(onGroupTopRequested(QString)));
    }
}

HistoryWidget::~HistoryWidget() {
    _tearingDown = true;
    // The list points into the history and at this screen: it goes before anything else.
    deleteList();
    failParkedMessages();
}

void HistoryWidget::initConnection(QObject *content) {
    struct Wire {
        const char *signal, *slot;
    };
    static const Wire uploads[] = {
        {SIGNAL(photoReady(QString, QString, QString, quint64)),
         SLOT(onPhotoUploaded(QString, QString, QString, qulonglong))},
        {SIGNAL(photoFailed(QString)), SLOT(onPhotoFailed(QString))},
        {SIGNAL(photoProgress(QString)), SLOT(onPhotoProgress(QString))},
        {SIGNAL(audioReady(QString, QString, quint64)),
         SLOT(onAudioUploaded(QString, QString, qulonglong))},
        {SIGNAL(audioFailed(QString)), SLOT(onAudioFailed(QString))},
        {SIGNAL(audioProgress(QString)), SLOT(onAudioProgress(QString))},
        {SIGNAL(documentReady(QString, QString, QString, quint64)),
         SLOT(onDocumentUploaded(QString, QString, QString, qulonglong))},
        {SIGNAL(documentFailed(QString)), SLOT(onDocumentFailed(QString))},
        {SIGNAL(documentProgress(QString)), SLOT(onDocumentProgress(QString))},
        {SIGNAL(videoReady(QString, QString, QString, quint64)),
         SLOT(onVideoUploaded(QString, QString, QString, qulonglong))},
        {SIGNAL(videoFailed(QString)), SLOT(onVideoFailed(QString))},
        {SIGNAL(videoProgress(QString)), SLOT(onVideoProgress(QString))},
        {SIGNAL(parseShareSuccess(QString)), SLOT(onParseShareSuccess(QString))},
        {SIGNAL(parseShareFailed(QString)), SLOT(onParseShareFailed(QString))},
    };
    if (content) {
        for (const Wire &wire : uploads) {
            // A content without the signal (it does not upload that kind yet) is skipped.
            const QByteArray normalized =
                QMetaObject::normalizedSignature(wire.signal + 1); // past the code digit
            if (content->metaObject()->indexOfSignal(normalized.constData()) < 0) {
                continue;
            }
            connect(content, wire.signal, this, wire.slot, Qt::UniqueConnection);
        }
    }
    if (auto *manager = Xmpp::manager()) {
        connect(manager, SIGNAL(peerBundleKeyQueried(bool, QString)), this,
                SLOT(onPeerBundleKeyQueried(bool, QString)), Qt::UniqueConnection);
        connect(manager, SIGNAL(msgAttentionChanged(QString, QString)), this,
                SLOT(onMsgAttentionChanged(QString, QString)), Qt::UniqueConnection);
        connect(manager, SIGNAL(groupTopConfirmed(QString)), this,
                SLOT(onGroupTopConfirmed(QString)), Qt::UniqueConnection);
        connect(manager, SIGNAL(serverSupportGroupWaterMarkChange(bool)), this,
                SLOT(onSupportGroupWaterMarkChanged()), Qt::UniqueConnection);
    }
}

QString HistoryWidget::msgUid() const { return _list ? listMsgUid() : QString(); }

bool HistoryWidget::canSendMessages(Xmpp::Peer *peer) const {
    if (!peer || !_list || !_history || !_history->getPeer()) {
        return false;
    }
    return peer->name() == _history->getPeer()->name() && listCanSend();
}

bool HistoryWidget::isActive() const {
    if (!_history) {
        return true;
    }
    if (!listIsActive() || _showAnimation.animating()) {
        return false;
    }
    if (_history->loadedAtBottom()) {
        return true;
    }
    HistoryItem *from = _history->getShowFrom();
    return from && !from->detached() && _history->getUnreadBar();
}

void HistoryWidget::activate() {
    if (_history) {
        updateScrollerSize();
    }
    if (ChatScreenHost *host = Chat::chatScreenHost(); host && host->hasWindow()) {
        host->windowSetInnerFocus();
    }
}

void HistoryWidget::setInnerFocus() {
    if (_scroll.isHidden()) {
        setFocus();
        return;
    }
    if (!_list) {
        return;
    }
    if (_selectedCount || listHasTextSelection() || !listCanSend() || _field.isRecording() ||
        _field.voiceOnlyMode()) {
        listSetFocus();
    } else {
        _field.setFieldFocus();
    }
}

void HistoryWidget::updateAfterDrag() {
    if (_list) {
        listDragActionUpdate(QCursor::pos());
    }
}

void HistoryWidget::updateWideMode() { _sideShadow.setVisible(cWideMode()); }

void HistoryWidget::updateScrollColors() {
    ChatScreenHost *host = Chat::chatScreenHost();
    QColor bar, bg, barOver, bgOver;
    if (!host || !host->scrollBarColors(bar, bg, barOver, bgOver) || !bar.isValid()) {
        return;
    }
    _scroll.updateColors(style::Color(bar), style::Color(bg), style::Color(barOver),
                         style::Color(bgOver));
}

bool HistoryWidget::readyToForward() const {
    HistoryListContent *content = historyListContent();
    return (!_list || listCanSend()) && content && content->hasForwardingItems();
}

bool HistoryWidget::readyToShare() const { return cShareFromOutside(); }

bool HistoryWidget::replyBarWanted() const {
    return !_replyToUid.isEmpty() || readyToForward() || readyToShare();
}

void HistoryWidget::hideComposer() {
    if (!_field.isHidden()) {
        _field.hide();
        resizeEvent(nullptr);
        update();
    }
}

void HistoryWidget::updateControlsVisibility() {
    _topShadow.setVisible(_peer != nullptr);
    if (!_history || _showAnimation.animating()) {
        _scroll.hide();
        _mentions.hide();
        _members.hide();
        _replyCancel.hide();
        _toEnd.hide();
        _screenShotMenu.hide();
        _attachMenu.hide();
        _emojiPan.hide();
        hideComposer();
        return;
    }

    updateToEndVisibility();
    if (_list && listIsActive()) {
        _scroll.show();
        listShow();
    } else {
        _scroll.hide();
    }
    if (_pinner) {
        _pinner->show();
    }
    if (_attention && _attention->isHidden()) {
        _attention->show();
    }

    if (!_list || !listCanSend()) {
        _mentions.hide();
        _members.hide();
        _replyCancel.hide();
        _screenShotMenu.hide();
        _attachMenu.hide();
        _emojiPan.hide();
        hideComposer();
        return;
    }

    _field.updateRecordStatus();
    if (_peer) {
        if (_peer->isGroup()) {
            const bool voiceOnly = static_cast<Xmpp::Group *>(_peer)->voiceState();
            if (_field.voiceOnlyMode() != voiceOnly) {
                _field.updateVoiceOnlyStatus(voiceOnly);
            }
        } else if (_field.voiceOnlyMode()) {
            _field.updateVoiceOnlyStatus(false);
        }
        if (_peer->isBot()) {
            _field.setBotMenu(static_cast<Xmpp::Bot *>(_peer)->menuITemsJsonData());
        } else {
            _field.setBotMenu(QString());
        }
        if (_peer->isChannel() && _field.isSendBtnHidden()) {
            _field.setSendBtnVisible(true);
        }
    }
    if (_field.isHidden()) {
        _field.show();
        resizeEvent(nullptr);
        update();
    }
    checkMentionDropdown();

    if (replyBarWanted()) {
        if (_replyCancel.isHidden()) {
            _replyCancel.show();
            resizeEvent(nullptr);
            update();
        }
    } else {
        _replyCancel.hide();
    }

    if (_members.group() && _peer && _members.group()->name() != _peer->name() &&
        !_members.isHidden()) {
        _members.hideStart();
    }
}

void HistoryWidget::doneShow() {
    updateControlsVisibility();
    updateScrollerSize();
    if (ChatScreenHost *host = Chat::chatScreenHost(); host && host->hasWindow()) {
        host->windowCheckHistoryActivation();
        host->windowSetInnerFocus();
    }
}

bool HistoryWidget::animStep_show(double ms) {
    const double dt = ms / st::slideDuration;
    bool going = true;
    ChatScreenHost *host = Chat::chatScreenHost();
    if (dt >= 1) {
        _showAnimation.stop();
        _sideShadow.setVisible(cWideMode());
        _topShadow.setVisible(_peer != nullptr);
        _coordUnder.finish();
        _coordOver.finish();
        _shadowOpacity.finish();
        _cacheUnder = _cacheOver = _cacheTopBarUnder = _cacheTopBarOver = QPixmap();
        if (host) {
            host->topBarStopAnim();
        }
        doneShow();
        going = false;
    } else {
        _coordUnder.update(dt, st::slideFunction);
        _coordOver.update(dt, st::slideFunction);
        _shadowOpacity.update(dt, st::slideFunction);
    }
    update();
    if (host) {
        host->topBarUpdate();
    }
    return going;
}

void HistoryWidget::resizeEvent(QResizeEvent *) {
    const int w = width(), h = height();
    if (_pinner) {
        _pinner->setGeometry(0, 0, w, _pinner->height());
    }
    if (_members.width() != w) {
        _members.resize(w, _members.height());
    }
    _field.resize(w, _field.height());
    _field.move(0, h - _field.height());
    _replyCancel.move(w - _replyCancel.width(), _field.y() - _replyCancel.height());
    if (!_scroll.isHidden()) {
        updateScrollerSize();
    }
    _toEnd.move((w - _toEnd.width()) / 2,
                _scroll.y() + _scroll.height() - _toEnd.height() - st::historyToEndSkip);

    const int menuX = qMin(_field.screenShotBtnX(), w - _screenShotMenu.width());
    _screenShotMenu.move(menuX, _field.y() - _screenShotMenu.height());
    _attachMenu.move(menuX, _field.y() - _attachMenu.height());
    _emojiPan.move(menuX, _field.y() - _emojiPan.height());
    _emojiPan.setMaxHeight(h - st::dropdownDef.padding.top() - st::dropdownDef.padding.bottom() -
                           _field.height());

    const int l = st::dragMargin.left(), t = st::dragMargin.top(), r = st::dragMargin.right(),
              b = st::dragMargin.bottom();
    switch (_dragState) {
    case 1: _documentDrop.setGeometry(l, t, w - l - r, h - t - b); break;
    case 2: {
        const int half = (h - t - b) / 2;
        _documentDrop.setGeometry(l, t, w - l - r, half);
        _photoDrop.setGeometry(l, h - b - half, w - l - r, half);
    } break;
    case 3: _photoDrop.setGeometry(l, t, w - l - r, h - t - b); break;
    default: break;
    }

    if (cWideMode() && !_inGrab) {
        _topShadow.setGeometry(st::lineWidth, 0, w - st::lineWidth, st::lineWidth);
    } else {
        _topShadow.setGeometry(0, 0, w, st::lineWidth);
    }
    _sideShadow.setGeometry(0, 0, st::lineWidth, h);
}

void HistoryWidget::onFieldResize() {
    const int w = width(), h = height();
    _field.move(0, h - _field.height());
    _replyCancel.move(w - _replyCancel.width(), _field.y() - _replyCancel.height());
    const int menuX = qMin(_field.screenShotBtnX(), w - _screenShotMenu.width());
    _screenShotMenu.move(menuX, _field.y() - _screenShotMenu.height());
    _attachMenu.move(menuX, _field.y() - _attachMenu.height());
    _emojiPan.move(menuX, _field.y() - _emojiPan.height());
    updateScrollerSize();
    update();
}

bool HistoryWidget::eventFilter(QObject *obj, QEvent *e) {
    if (obj == &_toEnd && e->type() == QEvent::Wheel) {
        // The scroll area reads its viewport's events: the list scrolls under the button.
        QCoreApplication::sendEvent(_scroll.viewport(), e);
        return true;
    }
    return HistoryWidgetBase::eventFilter(obj, e);
}

void HistoryWidget::grabStart() {
    _sideShadow.hide();
    _inGrab = true;
    resizeEvent(nullptr);
}

void HistoryWidget::grabFinish() {
    _sideShadow.setVisible(cWideMode());
    _inGrab = false;
    resizeEvent(nullptr);
}
