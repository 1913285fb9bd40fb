/*
 * Holds the chat screen as a child that fills it and passes calls both ways. What the content asks
 * through MainHistory goes to _screen; what the chat screen, message list, sending, screenshot and
 * message action code ask goes to _content, the window or the registered boxes. For that the
 * constructor registers the object in five places and keeps the previous holder of each, and the
 * destructor deletes the chat screen before giving them back. The top bar, the window and the
 * boxes may be absent, so they are tested at each use.
 */
#include "main/mainhistoryscreen.h"

#include "app/AppBackground.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "chat/AttachmentRules.h"
#include "chat/HistoryWidget.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/HistoryInner.h"
#include "main/mainchatscreenview.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "ui/boxes/LayeredWidget.h"
#include "ui/style/style_core.h"

#include <QKeyEvent>
#include <QResizeEvent>

// Members are initialized in the order the class declares them, so _screen is built before the
// five registrations. While HistoryWidget's constructor runs, the global accessors therefore still
// give the earlier hosts, not this object. Moving _screen below the others in the header would
// change that.
MainHistoryScreen::MainHistoryScreen(MainWidget *parent)
    : MainHistory(parent),
      _content(parent),
      _screen(new HistoryWidget(this)),
      _hostBefore(Chat::setChatScreenHost(this)),
      _listContentBefore(setHistoryListContent(this)),
      _sendHostBefore(Chat::setChatSendHost(this)),
      _screenShotHostBefore(Chat::setScreenShotHost(this)),
      _actionsHostBefore(Chat::setMessageActionsHost(this)) {
    // Both signals are passed on as MainHistory's own, so a listener needs to know only the base
    // type and not HistoryWidget.
    connect(_screen, &HistoryWidget::cancelled, this, &MainHistory::cancelled);
    connect(_screen, &HistoryWidgetBase::historyShown, this, &MainHistory::historyShown);
    // The view goes with this holder, after the chat screen.
    new MainChatScreenView(parent, this);
    // The content's upload and share signals; wiring again later adds nothing.
    _screen->initConnection(parent);
}

MainHistoryScreen::~MainHistoryScreen() {
    // The chat screen goes first: while it lets go of its list it may still ask.
    delete _screen;
    // Deleting a child widget also takes it off its parent's list of children, so the QWidget
    // destructor that runs later does not delete it a second time.
    _screen = nullptr;
    // Each place is checked separately. If, say, another send host has been registered meanwhile,
    // that one stays while the other four go back to their earlier holders.
    if (Chat::chatScreenHost() == this) Chat::setChatScreenHost(_hostBefore);
    if (historyListContent() == this) setHistoryListContent(_listContentBefore);
    if (Chat::chatSendHost() == this) Chat::setChatSendHost(_sendHostBefore);
    if (Chat::screenShotHost() == this) Chat::setScreenShotHost(_screenShotHostBefore);
    if (Chat::messageActionsHost() == this) Chat::setMessageActionsHost(_actionsHostBefore);
}

Xmpp::Peer *MainHistoryScreen::peer() const { return _screen->peer(); }

QString MainHistoryScreen::msgUid() const { return _screen->msgUid(); }

QList<QString> MainHistoryScreen::replyReturns() const { return _screen->replyReturns(); }

void MainHistoryScreen::setReplyReturns(const QString &peer, const QList<QString> &returns) {
    _screen->setReplyReturns(peer, returns);
}

void MainHistoryScreen::showPeerHistory(const QString &peerId, const QString &msgUid) {
    _screen->showPeerHistory(peerId, msgUid);
}

void MainHistoryScreen::animShow(const QPixmap &bgAnimCache, const QPixmap &bgAnimTopBarCache,
                                 bool back) {
    _screen->animShow(bgAnimCache, bgAnimTopBarCache, back);
}

void MainHistoryScreen::animStop() { _screen->animStop(); }

void MainHistoryScreen::updateScrollColors() { _screen->updateScrollColors(); }

void MainHistoryScreen::topBarClick() { _screen->topBarClick(); }

void MainHistoryScreen::activate() { _screen->activate(); }

void MainHistoryScreen::itemRemoved(HistoryItem *item) { _screen->itemRemoved(item); }

void MainHistoryScreen::itemReplaced(HistoryItem *oldItem, HistoryItem *newItem) {
    _screen->itemReplaced(oldItem, newItem);
}

void MainHistoryScreen::updateReplyTo(bool force) { _screen->updateReplyTo(force); }

void MainHistoryScreen::pushReplyReturn(HistoryItem *item) { _screen->pushReplyReturn(item); }

uint64 MainHistoryScreen::animActiveTime(const QString &uid) const {
    return _screen->animActiveTime(uid);
}

void MainHistoryScreen::stopAnimActive() { _screen->stopAnimActive(); }

void MainHistoryScreen::updateAfterDrag() { _screen->updateAfterDrag(); }

// The chat screen answers in its own coordinates, and adding its position turns them into this
// widget's. A rectangle starting at (0, 50) in a screen placed at (10, 0) comes back starting at
// (10, 50).
QRect MainHistoryScreen::historyRect() const {
    return _screen->historyRect().translated(_screen->pos());
}

void MainHistoryScreen::setInnerFocus() { _screen->setInnerFocus(); }

void MainHistoryScreen::updateWideMode() { _screen->updateWideMode(); }

bool MainHistoryScreen::isActive() const { return _screen->isActive(); }

void MainHistoryScreen::hideAttention(bool fast) { _screen->hideAttention(fast); }

void MainHistoryScreen::updatePinner(bool force) { _screen->updatePinner(force); }

void MainHistoryScreen::msgUpdated(const QString &peer, const HistoryItem *item) {
    _screen->msgUpdated(peer, item);
}

void MainHistoryScreen::fastShowAtEnd() {
    // The chat screen may have no list, and then there is nothing to scroll.
    if (HistoryInner *list = _screen->listWidget()) list->fastShowAtEnd();
}

void MainHistoryScreen::cancelReply(bool lastKeyboardUsed) {
    _screen->cancelReply(lastKeyboardUsed);
}

void MainHistoryScreen::updateForwarding(bool force) { _screen->updateForwarding(force); }

// Runs from the content to the chat screen. cancelForwarding() further down runs the other way,
// from the chat screen to the content, so the two must not be swapped.
void MainHistoryScreen::forwardingCancelled() { _screen->cancelForwarding(); }

void MainHistoryScreen::applyDraft(bool parseLinks) { _screen->applyDraft(parseLinks); }

void MainHistoryScreen::grabStart() { _screen->grabStart(); }

void MainHistoryScreen::grabFinish() { _screen->grabFinish(); }

// The result is true whatever happens to the uid: it says only that the call was passed on, not
// that a message was sent.
bool MainHistoryScreen::insertMsgUidToSendAfterKeyBundle(const QString &peer, const QString &uid) {
    _screen->insertMsgUidToSendAfterKeyBundle(peer, uid);
    return true;
}

void MainHistoryScreen::failParkedMessages() { _screen->failParkedMessages(); }

bool MainHistoryScreen::canSendMessages(Xmpp::Peer *peer) const {
    return _screen->canSendMessages(peer);
}

void MainHistoryScreen::sendMessage(History *history, Xmpp::Message *message, bool attention) {
    _content->sendMessage(history, message, attention);
}

// The interface carries the result as a plain int. The cast checks no range, so callers have to
// pass a value of Xmpp::XmppResult.
void MainHistoryScreen::chatMessageSent(int result, const QString &uid) {
    _content->chatMessageSent(Xmpp::XmppResult(result), uid);
}

bool MainHistoryScreen::sendTextMessage(History *history, const QString &text,
                                        const QString &replyTo, const QStringList &atNames,
                                        bool attention) {
    return _content->sendTextMessage(history, text, replyTo, atNames, attention);
}

void MainHistoryScreen::showDialogs() { _content->showDialogs(); }

void MainHistoryScreen::searchShareParth(const QString &appId, const QString &uid) {
    _content->searchShareParth(appId, uid);
}

QString MainHistoryScreen::takeCompletedShare(const QString &uid) {
    return _content->takeCompletedShare(uid);
}

// The chat screen names only the peer. The back flag is fixed at false and the scroll position at
// -1, whereas the chat list's host passes on the values it was given.
void MainHistoryScreen::showPeerProfile(Xmpp::Peer *peer) {
    _content->showPeerProfile(peer, false, -1, false);
}

void MainHistoryScreen::offerContactRequest(Xmpp::Peer *peer) {
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    // Missing boxes, a null peer and a factory that makes no box all give null here, and so end in
    // the same log line.
    LayeredWidget *box = boxes && peer ? boxes->createSubscribeUserBox(peer) : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("Contacts: this version has no contact request box"));
        return;
    }
    mainShell()->showLayer(box, false, false);
}

void MainHistoryScreen::hideMainWindow() {
    if (TWindow *window = App::wnd()) window->hide();
}

void MainHistoryScreen::showMainWindow() {
    if (TWindow *window = App::wnd()) window->activate();
}

// Serves the screenshot code and returns nothing. The overload with three arguments below serves
// the content and returns what uploadPhotoContent() gives.
void MainHistoryScreen::uploadImage(const QImage &image) {
    _screen->uploadImage(image, QString(), false, QString());
}

QString MainHistoryScreen::uploadPhotoContent(const QImage &full, const QImage &thumb,
                                              bool attention, const QString &replyTo,
                                              const QString &peerId) {
    return _screen->uploadPhotoContent(full, thumb, attention, replyTo, peerId);
}

int MainHistoryScreen::getDragState(const QMimeData *data) const {
    return _screen->getDragState(data);
}

void MainHistoryScreen::onFilesDrop(const QMimeData *data) { _screen->onFilesDrop(data); }

void MainHistoryScreen::onSendPaths(const QString &peerName) { _screen->onSendPaths(peerName); }

void MainHistoryScreen::uploadFiles(const QStringList &files, int type) {
    _screen->uploadFiles(files, type);
}

QString MainHistoryScreen::uploadAudioContent(const QByteArray &bytes, int seconds, bool attention,
                                              const QString &replyTo, const QString &peerName) {
    return _screen->uploadAudioContent(bytes, seconds, attention, replyTo, peerName);
}

QString MainHistoryScreen::uploadImage(const QImage &image, const QString &replyTo,
                                       const QString &peerName) {
    // uploadPhotoContent() takes both sizes ready made, so they are derived from the one picture
    // first. The attention flag is read from the chat screen at this moment, while the video and
    // document methods below get it from their caller.
    return _screen->uploadPhotoContent(Attach::fullImageOf(image), Attach::thumbnailOf(image),
                                       _screen->isInAttention(), replyTo, peerName);
}

QString MainHistoryScreen::uploadVideoPath(const QString &path, const QImage &thumb, bool attention,
                                           const QString &replyTo, const QString &peerName) {
    return _screen->uploadVideoPath(path, thumb, attention, replyTo, peerName);
}

QString MainHistoryScreen::uploadDocumentPath(const QString &path, bool attention,
                                              const QString &replyTo, const QString &peerName) {
    return _screen->uploadDocumentPath(path, attention, replyTo, peerName);
}

void MainHistoryScreen::peerUpdated(Xmpp::Peer *peer) { _screen->peerUpdated(peer); }

// rect() starts at (0, 0), as a child's geometry needs: at 800 by 600 the chat screen gets (0, 0,
// 800, 600). geometry() would add this widget's own offset inside its parent.
void MainHistoryScreen::resizeEvent(QResizeEvent *) { _screen->setGeometry(rect()); }

void MainHistoryScreen::keyPressEvent(QKeyEvent *e) {
    // Qt offers a key to the parent when the focused child ignores it, so what arrives here was
    // left over by the chat screen. Keys other than Escape go on to the base class.
    if (e->key() != Qt::Key_Escape) {
        MainHistory::keyPressEvent(e);
        return;
    }
    if (cWideMode()) {
        // The same signal the constructor passes on from the chat screen, so listeners treat both
        // cases alike.
        emit cancelled();
    } else {
        _content->showBackFromStack();
    }
}

void MainHistoryScreen::cancelForwarding() { _content->cancelForwarding(); }

// With a null peer the title is still repainted, but no signal is sent, so its receivers do not
// get a null peer from here.
void MainHistoryScreen::peerShown(Xmpp::Peer *peer) {
    if (MainTopBar *bar = _content->topBar()) bar->update();
    // As for any changed peer: the chat screen's controls and its status line follow.
    if (peer) emit _content->peerUpdated(peer);
}

void MainHistoryScreen::topBarUpdate() {
    if (MainTopBar *bar = _content->topBar()) bar->update();
}

void MainHistoryScreen::topBarShowSelected(int count, bool canDelete, bool canForward) {
    if (MainTopBar *bar = _content->topBar()) {
        // The lower bound comes before the conversion: -1 turned straight into unsigned would be a
        // huge count, 4294967295 with 32 bits. So -1 shows as 0, and 3 stays 3.
        bar->showSelected(unsigned(qMax(count, 0)), canDelete, canForward);
    }
}

void MainHistoryScreen::topBarStopAnim() {
    if (MainTopBar *bar = _content->topBar()) bar->stopAnim();
}

void MainHistoryScreen::groupUpdated(Xmpp::Peer *group) {
    // isGroup() has to be tested before asGroup(); a null peer or one that is not a group is
    // ignored.
    if (group && group->isGroup()) _content->onGroupUpdated(group->asGroup());
}

void MainHistoryScreen::topBarUpdateAttentionBtn() {
    if (MainTopBar *bar = _content->topBar()) bar->updateAttentionBtn(false);
}

bool MainHistoryScreen::hasWindow() const { return App::wnd() != nullptr; }

void MainHistoryScreen::windowSetInnerFocus() {
    if (TWindow *window = App::wnd()) window->setInnerFocus();
}

void MainHistoryScreen::windowCheckHistoryActivation() {
    if (TWindow *window = App::wnd()) window->checkHistoryActivation();
}

bool MainHistoryScreen::scrollBarColors(QColor &bar, QColor &bg, QColor &barOver,
                                        QColor &bgOver) const {
    // The colours the chat background derived; none before a background was set.
    const style::Color &barColor = App::historyScrollBarColor();
    // All four colours are tested before the first output is written. On false the caller's
    // colours are therefore unchanged, never half replaced.
    if (!barColor || !App::historyScrollBgColor() || !App::historyScrollBarOverColor() ||
        !App::historyScrollBgOverColor()) {
        return false;
    }
    // The values are copied out, so a colour change made later reaches the caller only when it
    // asks again.
    bar = barColor->color;
    bg = App::historyScrollBgColor()->color;
    barOver = App::historyScrollBarOverColor()->color;
    bgOver = App::historyScrollBgOverColor()->color;
    return true;
}

void MainHistoryScreen::newMessageReceived(Xmpp::Message *message) {
    _content->newMessageReceived(message);
}

void MainHistoryScreen::startVideoCall(Xmpp::Peer *peer) { _content->onVoipConfSelect(true, peer); }

void MainHistoryScreen::dlgUpdatedByUid(History *history, const QString &uid) {
    _content->dlgUpdatedByUid(history, uid);
}

bool MainHistoryScreen::hasForwardingItems() const { return _content->hasForwardingItems(); }

// The unnamed middle flag belongs to the HistoryListContent interface and has no effect here; the
// content gets the history and the attention flag.
void MainHistoryScreen::finishForwarding(History *history, bool, bool asAttention) {
    _content->finishForwarding(history, asAttention);
}

QStringList MainHistoryScreen::forwardMessage(const QString &peerName, const QString &uid,
                                              bool attention) {
    return _content->forwardMessage(peerName, uid, attention);
}

void MainHistoryScreen::chooseCloudCategory(std::function<void(quint64)> chosen) {
    MainEventBoxes *boxes = mainEventBoxes();
    // The callback moves into the chooser. If no boxes are registered it is dropped without being
    // called, so a caller must not count on an answer.
    LayeredWidget *box = boxes ? boxes->createCategoryChooser(std::move(chosen)) : nullptr;
    TWindow *window = App::wnd();
    if (!box || !window) {
        // A box can exist while the window does not. Nothing would show it or take it over then,
        // so it is deleted here; deleting null does nothing.
        delete box;
        LOG_W(QStringLiteral("Cloud: no category chooser to show"));
        return;
    }
    window->showLayer(box, false, false, false);
}

// Goes to the content, while updateAfterDrag() above reaches the chat screen alone.
void MainHistoryScreen::updateViewsAfterDrag() { _content->updateAfterDrag(); }

// The leading :: selects the free function. Without it the name would find this member, which
// takes one argument, and the call would not compile.
void MainHistoryScreen::connectContextRelays(QObject *list) {
    ::connectContextRelays(_content, list);
}

// The caller is not told of a failure, as nothing is returned; the log line is the only trace of
// it.
void MainHistoryScreen::raiseContextRelay(const char *signal) {
    if (!raiseContextRelayOn(_content, signal)) {
        LOG_W(QStringLiteral("context relay not raised: %1").arg(QString::fromLatin1(signal)));
    }
}
