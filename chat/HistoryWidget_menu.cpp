// The context actions of the message list that the chat screen carries out itself: one
// message joins or leaves the whole-message selection, and who read an own group message.

#include "chat/HistoryWidget.h"

#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/HistoryItem.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"

namespace {

// The context item when it is a message item of the open chat (not a service item).
HistoryItem *contextMessageOf(const History *history) {
    HistoryItem *item = App::histItemById(App::contextItem());
    if (!item || !history || item->history() != history) return nullptr;
    if (item->type() != HistoryItemMessage || item->serviceMsg()) return nullptr;
    return item;
}

} // namespace

void HistoryWidget::selectMessage() {
    if (HistoryItem *item = contextMessageOf(_history)) {
        if (_list) _list->selectItem(item);
    }
}

void HistoryWidget::onClearOneSelected() {
    if (!_list || _list->selectedItems().isEmpty()) return;
    if (HistoryItem *item = App::histItemById(App::contextItem())) _list->unselectItem(item);
}

void HistoryWidget::onClearSelected() {
    if (_list) _list->clearSelectedItems(false);
}

void HistoryWidget::groupMessageStatusFetch() {
    const HistoryItem *item = App::histItemById(App::contextItem());
    const Xmpp::Message *message = item ? item->message() : nullptr;
    const Xmpp::Peer *with = item ? item->with() : nullptr;
    if (!message || !with || !with->isGroup() || !item->out()) return;
    if (message->readState() != Xmpp::Message::groupSomeoneRead &&
        message->readState() != Xmpp::Message::groupSomeoneBurnt) {
        return;
    }
    TWindow *window = App::wnd();
    if (window && window->isHidden()) window->showFromTray();
    if (App::MainContentTargets *content = App::mainContentTargets()) {
        content->fetchGroupMsgStatus(with->name(), message->uniqueId());
    }
}
