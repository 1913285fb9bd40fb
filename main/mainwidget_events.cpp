// The slots of the session's signals and of the content's own relays that the routing of the
// session's events (mainwidget_routing.cpp, mainwidget_accounts.cpp) does not take. Each is
// connected and reached here; the operations of the main content fill them in. Until then
// they change nothing.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "history/History.h"
#include "history/HistoryMessage.h"
#include "history/HistoryTipsMsg.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "session/login/XmppManager.h"
#include "ui/boxes/BoxLayer.h"

#include <QPointer>

#include "media/audio/audioplayertypes.h"

// The directory's first load may lengthen the names that sender lines show: every message item
// measures its sender line again.
void MainWidget::onLoadedDepartment() {
    // The tips name members with their departments too: those composed before the
    // departments arrived are composed again, and their chats laid out again.
    bool tipsChanged = false;
    for (const App::HistoryItemsByUuid &items : App::allMsgData()) {
        for (HistoryItem *item : items) {
            if (!item) continue;
            if (item->type() == HistoryItemTips) {
                if (!static_cast<HistoryTipsMsg *>(item)->recompose()) continue;
                if (History *history = item->history()) history->setWidth(0);
                tipsChanged = true;
                continue;
            }
            if (item->type() != HistoryItemMessage) continue;
            if (HistoryMessage *message = item->toHistoryMessage()) message->fromNameUpdated();
        }
    }
    if (tipsChanged) itemResized(nullptr, false);
    // The pinned bar of the open chat names its sender so as well.
    if (Xmpp::Peer *open = _history->peer()) _history->peerUpdated(open);
    // A group's preview shows its sender with the department: rows drawn before the
    // departments arrived are laid out again.
    if (_dialogs) _dialogs->previewsChanged();
}

// What the window, the title bar and the links ask of the content that belongs to the same
// later work: bot commands, the requests panel, marking media read and resending.
void MainWidget::sendBotCommand(const QString &, const QString &) {}

void MainWidget::insertBotCommand(const QString &) {}

// The panel opens only while something waits for the own user's decision.
void MainWidget::showUserOrGroupRequest() {
    const Xmpp::XmppManager *manager = Xmpp::manager();
    if (!manager ||
        (manager->userSubscriptionsCount() <= 0 && manager->groupApprovalRecordsCount() <= 0))
        return;
    MainFeatureBoxes *boxes = mainFeatureBoxes();
    QPointer<MainWidget> self(this);
    LayeredWidget *box = boxes ? boxes->createApplicationInformBox([self](Xmpp::Peer *peer) {
        if (!self || !peer) return;
        // The settings page and the layer go at once, then the back step, then the profile
        // as for a pending request.
        if (TWindow *window = App::wnd()) window->hideSettings(true);
        Ui::hideLayer(false);
        if (!self->layoutStacks()->isEmpty()) self->showBackFromStack();
        self->showPeerProfile(peer, false, -1, true);
    })
                               : nullptr;
    if (!box) {
        LOG_W(QStringLiteral("Contacts: this version has no box of pending requests"));
        return;
    }
    stopInform();
    mainShell()->showLayer(box, false, false);
}

// The links' notices become the content's signals.
void MainWidget::fetchGroupMsgStatus(const QString &group, const QString &msgUid) {
    emit fetchGroupMsgStatusSignal(group, msgUid);
}

void MainWidget::showPeerProfileSignal(const QString &peerName) {
    emit showPeerProfileRequested(peerName);
}

// A user's new name or photo: the chat list follows by these signals, the open chat here (its
// items draw the sender as named and pictured when drawn, but only when they are drawn).
void MainWidget::peerNameChanged(Xmpp::Peer *peer, const QString &oldName,
                                 const QString &oldChars) {
    emit peerNameChangedSignal(peer, oldName, oldChars);
    if (peer && peer->isUser()) sendersShownUpdated(peer, false);
}

void MainWidget::peerPhotoChanged(Xmpp::Peer *peer) {
    emit peerPhotoChangedSignal(peer);
    if (peer && peer->isUser()) sendersShownUpdated(peer, true);
}

void MainWidget::sendersShownUpdated(const Xmpp::Peer *sender, bool drawOnly) {
    const Xmpp::Peer *open = _history->peer();
    History *history = open ? App::historyLoaded(open->name()) : nullptr;
    if (!history) return;
    QVector<HistoryItem *> shown;
    bool grown = false;
    for (HistoryBlock *block : history->blockss()) {
        for (HistoryItem *item : qAsConst(block->items)) {
            // Only a group's incoming items show their sender.
            if (item->type() != HistoryItemMessage || !item->displayFromName()) continue;
            if (!item->from() || (sender && item->from() != sender)) continue;
            HistoryMessage *message = item->toHistoryMessage();
            if (!message) continue;
            if (!drawOnly) {
                const int before = message->maxWidth();
                message->fromNameUpdated();
                grown = grown || message->maxWidth() != before;
            }
            shown << item;
        }
    }
    if (grown) {
        history->setWidth(0);
        itemResized(nullptr, false);
        return;
    }
    for (HistoryItem *item : qAsConst(shown)) msgUpdated(history->peerName(), item);
}

// What the history model tells the content. The chat list takes its rows; the chat screen's
// unread handling and the overview's lists come with those pages.
void MainWidget::dlgUpdated(History *history) {
    DialogRow *row = history ? history->getDialogs().value(QChar(0)) : nullptr;
    if (row) _dialogs->dlgUpdated(row);
    else _dialogs->update();
}

void MainWidget::createDialog(History *history) { _dialogs->createDialog(history); }

void MainWidget::updateCounter() {
    if (TWindow *window = App::wnd()) window->updateCounter();
}

void MainWidget::mediaOverviewUpdated(const QString &, int) {}

void MainWidget::historyToDown(History *history) { _history->historyToDown(history); }

void MainWidget::notifyClear(History *history) {
    if (TWindow *window = App::wnd()) window->notifyClear(history);
}
