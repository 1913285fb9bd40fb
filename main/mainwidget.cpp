#include "main/mainwidget.h"

#include "app/AppBackground.h"
#include "app/appaccessors.h"
#include "app/application.h"
#include "app/window.h"
#include "chat/Dropdown.h"
#include "chat/HistoryHider.h"
#include "core/logs.h"
#include "core/settings.h"
#include "main/MainContentSeams.h"
#include "main/mainpages.h"
#include "media/audio/AudioPlayer.h"
#include "media/audio/audio.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// The log-collection worker ends after this long without work.
constexpr int kLogsQueueIdleMs = 3000000;
// The reminder of pending friend and group requests repeats this often.
constexpr int kRequestReminderMs = 60000;

} // namespace

MainWidget::MainWidget(QWidget *parent, TWindow *window)
    : MainScreen(parent),
      _window(window),
      _a_show(animFunc(this, &MainWidget::animStep_show)),
      _dialogsWidth(int(st::dlgMinWidth)),
      _logsQueue(this, kLogsQueueIdleMs) {
    // The chat list's rows reach the content from their first creation on.
    _previousDialogsHost = setDialogsHost(&_dialogsHost);
    MainPages *pages = mainPages();
    _dialogs = pages->createDialogs(this);
    _history = pages->createHistory(this);
    _topBar = pages->createTopBar(this);
    _sideBar = pages->createSideBar(this);
    createMediaTypeDropdown();

    // A change of the background drops the cached copy and recolours the scroll bars.
    _previousWatcher = App::setBackgroundWatcher(this);
    App::initBackground(App::kDefaultBackground, QImage(), false);

    if (_window) {
        setGeometry(0, int(st::titleHeight), _window->width(),
                    _window->height() - int(st::titleHeight));
    } else if (parent) {
        setGeometry(parent->rect());
    }
    updateScrollColors();

    connectSession();
    connectSending();
    connectMedia();

    _dialogs->show();
    _history->setVisible(cWideMode());
    updateBackButton();
    _topBar->hide();
    _sideBar->hide();
    orderWidgets();
    _mediaType->hide();
    show();
    setFocus();

    _previousTargets = App::setMainContentTargets(this);
    _previousHost = setHistoryHost(this);
    _previousHighlight = setHistoryHighlight(this);
    _seams = std::make_unique<MainContentSeams>(this);
}

MainWidget::~MainWidget() {
    // Messages still waiting for a key bundle are failed while this content can record it,
    // so that they can be resent in the next session.
    _history->failParkedMessages();
    disconnectSending();
    disconnectMedia();
    // A content that the window already replaced leaves the shared chat screen state alone.
    if (App::main() == this) {
        _history->showPeerHistory(QString(), QString());
        _sideBar->clear();
    }
    _background.reset();
    // A chooser tells its content when it goes: every one, also one still fading out, goes
    // while this content can hear it.
    _hider = nullptr;
    qDeleteAll(findChildren<HistoryHider *>(QString(), Qt::FindDirectChildrenOnly));
    if (TWindow *window = App::wnd()) window->noMain(this);
    _seams.reset();
    if (App::mainContentTargets() == this) App::setMainContentTargets(_previousTargets);
    if (historyHost() == this) setHistoryHost(_previousHost);
    if (historyHighlight() == this) setHistoryHighlight(_previousHighlight);
    if (dialogsHost() == &_dialogsHost) setDialogsHost(_previousDialogsHost);
    if (App::backgroundWatcher() == this) App::setBackgroundWatcher(_previousWatcher);
}

void MainWidget::connectSession() {
    if (Xmpp::XmppManager *m = Xmpp::manager()) {
        using M = Xmpp::XmppManager;
        connect(m, &M::xmppOnline, this, &MainWidget::onXmppOnline);
        connect(m, &M::newPeerAdded, this, &MainWidget::onNewPeerAdded);
        connect(m, &M::peersGroupAdded, this, &MainWidget::onGroupUpdated);
        connect(m, &M::peersGroupUpdated, this, &MainWidget::onGroupUpdated);
        connect(m, &M::peersUserUpdated, this, &MainWidget::onUserUpdated);
        connect(m, &M::peersPeerRemoved, this, &MainWidget::onPeerRemoved);
        connect(m, &M::peersGroupMembersRemoved, this, &MainWidget::onGroupMembersRemoved);
        connect(this, &MainScreen::securityModeChange, this, &MainWidget::reloadData);
        connect(m, &M::peersSelfOrvoChanged, this, &MainWidget::onSelfOrvoChanged);
        connect(m, qOverload<XmppAuthFailCode, QString>(&M::loginFailed), this,
                &MainWidget::onLoginConflict);
        connect(m, &M::userAndGroupInform, this, &MainWidget::updateInforms);
        connect(m, &M::newMessageReceived, this, &MainWidget::newMessageReceived);
        connect(m, &M::recvReceiptReceived, this, &MainWidget::msgRecvReceiptReceived);
        connect(m, &M::readReceiptReceived, this, &MainWidget::msgReadReceiptReceived);
        connect(m, &M::burnReceiptReceived, this, &MainWidget::msgBurntReceiptReceived);
        connect(m, &M::groupSomeoneReadReceiptReceived, this,
                &MainWidget::msgGroupSomeReadReceiptReceived);
        connect(m, &M::groupAllReadReceiptReceived, this,
                &MainWidget::msgGroupAllReadReceiptReceived);
        connect(m, &M::groupSomeoneBurntReceiptReceived, this,
                &MainWidget::msgGroupSomeBurntReceiptReceived);
        connect(m, &M::groupAllBurntReceiptReceived, this,
                &MainWidget::msgGroupAllBurntReceiptReceived);
        connect(m, &M::remoteDestroyReceived, this, &MainWidget::msgRemoteDestroyReceived);
        connect(m, &M::peerRemoteDestroyReceived, this, &MainWidget::peerRemoteDestroyReceived);
        connect(m, &M::deleteLocalMsgReceived, this, &MainWidget::onDeleteLocalMsgReceived);
        connect(m, &M::copyPutAside, this, &MainWidget::msgCopyPutAside);
        connect(m, &M::tipMovedAside, this, &MainWidget::msgTipMovedAside);
        connect(m, &M::deleteSessionReceived, this, &MainWidget::onDeleteSessionReceived);
        connect(m, &M::deleteSessionMsgsFailed, this, &MainWidget::onDeleteSessionMsgsFailed);
        connect(m, &M::deleteSessionFailed, this, &MainWidget::onDeleteSessionFailed);
        connect(m, &M::cleanSessionUnreadReceived, this, &MainWidget::onCleanSessionUnreadReceived);
        connect(m, &M::deleteAllDialog, this, &MainWidget::onDeleteAllSessions);
        connect(m, &M::logsCollectionCmdReceived, this, &MainWidget::onLogsCollection);
        connect(m, &M::sslFatalError, this, &MainWidget::onSslFatalError);
        connect(m, &M::groupMessageStatusFetched, this,
                &MainWidget::onGroupMessageReadStatusFetched);
        connect(m, &M::userSubscribedReqeust, this, &MainWidget::onUserSubscribedReqeust);
        connect(m, &M::groupJoinReqeust, this, &MainWidget::onGroupsJoinRequest);
        connect(DepartmentManager::shareInstance(), &DepartmentManager::firstLoadedDepartments,
                this, &MainWidget::onLoadedDepartment);
        connect(m, &M::incomingVoipCall, this, &MainWidget::onIncomingVoipCall);
        connect(m, &M::sessionOrvoCloudCapacityUpdate, this,
                &MainWidget::onSessionOrvoCloudCapacityUpdate);
        connect(m, &M::translateAttention, this, &MainWidget::onTranslateAttention);
        connect(m, &M::receiveAttentionMsg, this, &MainWidget::onReceiveAttention);
        connect(m, &M::receiveReplayMsg, this, &MainWidget::onReceiveReply);
        connect(m, &M::receiveAtMsg, this, &MainWidget::onReceiveAt);
        connect(m, &M::subscribeChannelResult, this, &MainWidget::onSubscribeChannelResult);
        connect(m, &M::unsubscribeChannelResult, this, &MainWidget::onUnsubscribeChannelResult);
        connect(m, &M::peersSubscribedChannelsAdded, this,
                &MainWidget::onPeersSubscribedChannelsAdded);
        connect(m, &M::peersSubscribedChannelsRemoved, this,
                &MainWidget::onPeersSubscribedChannelsRemoved);
        connect(m, &M::peersSubscribedBotsAdded, this, &MainWidget::onPeersSubscribedBotsAdded);
        connect(m, &M::peersSubscribedBotsRemoved, this, &MainWidget::onPeersSubscribedBotsRemoved);
        connect(m, &M::peerUnreadUpdate, this, &MainWidget::onPeerUnreadUpdate);
        connect(m, &M::chatHeldEmpty, this, &MainWidget::onChatHeldEmpty);
    } else {
        LOG_W(QStringLiteral("Application Error: the main content was made without a session"));
    }
    if (_window) connect(_window, &TWindow::resized, this, &MainWidget::onParentResize);
    connect(_dialogs, &MainDialogs::cancelled, this, &MainWidget::dialogsCancelled);
    connect(_history, &MainHistory::cancelled, _dialogs, &MainDialogs::activate);
    connect(this, &MainWidget::peerPhotoChangedSignal, this, &MainWidget::dialogsUpdated);
    connect(this, &MainWidget::resendMsg, this, &MainWidget::onResendMsg);
    connect(this, &MainWidget::fetchGroupMsgStatusSignal, this, &MainWidget::onFetchGroupMsgStatus);
    connect(this, &MainWidget::showPeerProfileRequested, this, &MainWidget::onShowPeerProfile);
    connect(&_onlineTimer, &QTimer::timeout, this, [this] { updateOnline(false); });
    connect(&_onlineDisplayTimer, &QTimer::timeout, this, &MainWidget::updateOnlineDisplay);
    connect(&_idleFinishTimer, &QTimer::timeout, this, &MainWidget::checkIdleFinish);
    _requestReminderTimer.setInterval(kRequestReminderMs);
    connect(&_requestReminderTimer, &QTimer::timeout, this, &MainWidget::onSubscribedReqeustPop);
    connect(this, &MainScreen::peerUpdated, _history, &MainHistory::peerUpdated);
    connect(_topBar, &MainTopBar::clicked, this, &MainWidget::onTopBarClick);
    connect(_sideBar, &MainSideBar::closeFinished, this, &MainWidget::onSideBarClosed);
    connect(_history, &MainHistory::historyShown, this, &MainWidget::onHistoryShown);
    connect(this, &MainWidget::showPeerAsync, this, &MainWidget::showPeerHistoryAsync,
            Qt::QueuedConnection);
    if (Application *app = App::app()) {
        connect(app, &Application::seaweedCloudDiskFull, this, &MainWidget::onSeaweedCloudDiskFull);
        connect(app, &Application::seaweedUploadFileError, this,
                &MainWidget::onSeaweedUploadFileError);
        connect(app, &Application::seaweedGroupUploadFileError, this,
                &MainWidget::onSeaweedGroupUploadFileError);
        connect(app, &Application::groupVoteExportFeedback, this,
                &MainWidget::onGroupVoteExportFeedback);
    }
    if (AudioPlayer *player = audioPlayer()) {
        using AudioSignal = void (AudioPlayer::*)(const AudioMsgUid &);
        using SongSignal = void (AudioPlayer::*)(const SongMsgUid &);
        connect(player, AudioSignal(&AudioPlayer::updated), this, &MainWidget::audioPlayProgress);
        connect(player, AudioSignal(&AudioPlayer::stopped), this, &MainWidget::audioPlayProgress);
        using SongSlot = void (MainWidget::*)(const SongMsgUid &);
        connect(player, SongSignal(&AudioPlayer::updated), this,
                SongSlot(&MainWidget::documentPlayProgress));
        connect(player, SongSignal(&AudioPlayer::stopped), this,
                SongSlot(&MainWidget::documentPlayProgress));
    }
    // The end of a mute period has no handler here: the chat list repaints its rows when it
    // shows them, so nothing waits for the mute-update timer.
    connect(&_cacheBackgroundTimer, &QTimer::timeout, this, &MainWidget::onCacheBackground);
    connect(&_webPageUpdater, &QTimer::timeout, this, &MainWidget::webPagesUpdate);
    _webPageUpdater.setSingleShot(true);
}

void MainWidget::updateScrollColors() {
    _history->updateScrollColors();
    if (_overview) _overview->updateScrollColors();
}

void MainWidget::orderWidgets() {
    _history->raise();
    _topBar->raise();
    _sideBar->raise();
    _dialogs->raise();
    if (_profile) _profile->raise();
    if (_overview) _overview->raise();
    // The chooser pops up over the overview it serves: under the pages it would never be seen.
    _mediaType->raise();
    if (_hider) _hider->raise();
}

void MainWidget::animShow(const QPixmap &bgAnimCache, bool back) {
    const QPixmap previous = bgAnimCache;
    _a_show.stop();
    showAll();
    const QPixmap self = myGrab(this);
    hideAll();
    _showSlide.setup(back ? self : previous, back ? previous : self, width(), back);
    _a_show.start();
    show();
}

bool MainWidget::animStep_show(double ms) {
    const double dt = anim::progress(ms, st::slideDuration);
    bool running = true;
    if (dt >= 1) {
        running = false;
        _a_show.stop();
        _showSlide.finish();
        showAll();
        activate();
    } else {
        _showSlide.update(dt);
    }
    update();
    return running;
}

void MainWidget::stopAnimation() {
    if (_a_show.animating()) animStep_show(st::slideDuration);
}

int MainWidget::dlgsWidth() const { return _dialogs->isHidden() ? 0 : _dialogs->width(); }

void MainWidget::initConnection() {}

void MainWidget::repaintDialogs() { _dialogs->update(); }

bool MainWidget::dialogsLoading() const { return _dialogs->dialogsLoading(); }

void MainWidget::showPeerHistoryAsync(Xmpp::PeerName peer, QString msgUid) {
    showPeerHistory(peer, msgUid, false);
}

void MainWidget::updateBackButton() {
    if (_window) {
        if (TitleBar *title = _window->getTitle()) title->updateBackButton();
    }
}

QPixmap MainWidget::grabInner() {
    if (_overview && !_overview->isHidden()) return myGrab(_overview);
    if (_profile && !_profile->isHidden()) return myGrab(_profile);
    if (!cWideMode() && _history->isHidden()) {
        return myGrab(this, QRect(0, 0, _dialogsWidth, height()));
    }
    return myGrab(_history);
}

QPixmap MainWidget::grabTopBar() {
    if (!_topBar->isHidden()) return myGrab(_topBar);
    return QPixmap();
}

void MainWidget::onTopBarClick() {
    if (_profile) {
        _profile->topBarClick();
    } else if (_overview) {
        _overview->topBarClick();
    } else {
        _history->topBarClick();
    }
}
