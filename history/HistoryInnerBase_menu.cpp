// The message list's context menu: what lies under the pointer and what is selected decide
// the entries (history/HistoryContextMenu.h); the message becomes the registry's context item
// and the link under the pointer the context link, for the actions that the entries run.

#include "history/HistoryInnerBase.h"

#include "app/ItemRegistry.h"
#include "history/History.h"
#include "history/HistoryContextMenu.h"
#include "history/HistoryItem.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "ui/style/style_auto.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/popupmenu.h"

#include <QContextMenuEvent>

namespace {

bool wholeSelected(const HistoryItem *item, uint32 value) {
    return value == FullItemSel && item && item->type() == HistoryItemMessage;
}

} // namespace

bool HistoryInnerBase::isSelectedItemsContainShouldBurn() const {
    for (auto i = selection.cbegin(); i != selection.cend(); ++i) {
        if (!wholeSelected(i.key(), i.value())) continue;
        const Xmpp::Message *m = i.key()->message();
        if (m && m->burnType() == Xmpp::Message::BurnShould) return true;
    }
    return false;
}

bool HistoryInnerBase::isSelectedItemsContainGroupVoteOrReview() const {
    for (auto i = selection.cbegin(); i != selection.cend(); ++i) {
        if (!wholeSelected(i.key(), i.value())) continue;
        const Xmpp::Message *m = i.key()->message();
        if (m &&
            (m->type() == Xmpp::Message::GroupVote || m->type() == Xmpp::Message::GroupReview)) {
            return true;
        }
    }
    return false;
}

void HistoryInnerBase::getSelectionForwardState(int &storeState, int &forwardState) const {
    bool storeYes = false, storeNo = false, forwardYes = false, forwardNo = false;
    for (auto i = selection.cbegin(); i != selection.cend(); ++i) {
        if (!wholeSelected(i.key(), i.value())) continue;
        (i.key()->canStoreToOrvo() ? storeYes : storeNo) = true;
        (i.key()->canForward() ? forwardYes : forwardNo) = true;
        if (storeYes && storeNo && forwardYes && forwardNo) break;
    }
    const auto state = [](bool yes, bool no) { return yes ? (no ? 1 : 0) : (no ? 2 : -1); };
    storeState = state(storeYes, storeNo);
    forwardState = state(forwardYes, forwardNo);
}

void HistoryInnerBase::onUpdateContextLink() { contextMenuLink = textlnkOver(); }

void HistoryInnerBase::onMenuDestroy(QObject *object) {
    if (object == contextMenu) contextMenu = nullptr;
}

void HistoryInnerBase::showContextMenu(QContextMenuEvent *e, bool showFromTouch) {
    if (contextMenu) {
        contextMenu->deleteLater();
        contextMenu = nullptr;
    }
    if (e->reason() == QContextMenuEvent::Mouse) dragActionUpdate(e->globalPos());

    HistoryContextMenu::Inputs in;
    int selectionKind = 0;
    HistoryItem *hovered = App::histItemById(App::hoveredItem());
    if (!selection.isEmpty()) {
        const uint32 value = selection.cbegin().value();
        if (value == FullItemSel) {
            selectionKind = 2;
            in.pointerOnSelection = (hovered && selection.contains(hovered)) ? 2 : -2;
        } else {
            const uint16 from = uint16(value >> 16), to = uint16(value & 0xFFFF);
            in.pointerOnSelection = -1;
            selectionKind = (to > from) ? 1 : 0;
            if (pressItem && pressItem == hovered && selection.cbegin().key() == pressItem) {
                uint16 symbol = 0;
                bool after = false, upon = false;
                const QPoint inItem = mapMouseToItem(mapFromGlobal(pointerScreenPos), pressItem);
                pressItem->getSymbol(symbol, after, upon, inItem.x(), inItem.y());
                if (upon && from <= symbol && symbol < to) in.pointerOnSelection = 1;
            }
        }
    }
    // A touch hold on a selection always acts on the selection.
    if (showFromTouch && selectionKind != 0 && in.pointerOnSelection < selectionKind) {
        in.pointerOnSelection = selectionKind;
    }
    onUpdateContextLink();

    const QString uid = App::hoveredItem().isEmpty() ? App::hoveredLinkItem() : App::hoveredItem();
    HistoryItem *item = App::histItemById(uid);
    if (!item || item->type() == HistoryItemDate || item->type() == HistoryItemTips) {
        e->ignore();
        return;
    }
    in.item = item;
    in.chat = history ? history->getPeer() : nullptr;
    in.link = contextMenuLink;
    const Xmpp::Message *message = item->message();
    in.containsBurn = isSelectedItemsContainShouldBurn() ||
                      (message && message->burnType() == Xmpp::Message::BurnShould);
    in.containsVoteOrReview = isSelectedItemsContainGroupVoteOrReview() ||
                              (message && (message->type() == Xmpp::Message::GroupVote ||
                                           message->type() == Xmpp::Message::GroupReview));
    const Xmpp::Peer *with = item->with();
    if (with && with->isGroup() && !item->out()) {
        const int x = mapMouseToItem(mapFromGlobal(e->globalPos()), item).x();
        const int left = st::msgMargin.left();
        in.onSenderPhoto = left < x && x < left + int(st::msgPhotoSize);
    }
    in.allSelectedOut = !selection.isEmpty();
    for (auto i = selection.cbegin(); i != selection.cend(); ++i) {
        const HistoryItem *selected = i.key();
        if (in.allCards && selected->block() &&
            !(selected->message() && selected->message()->isCardMessage())) {
            in.allCards = false;
        }
        if (!selected->out()) in.allSelectedOut = false;
    }
    getSelectionForwardState(in.storeState, in.forwardState);

    if (!contextMenu) contextMenu = new PopupMenu(st::defaultPopupMenu);
    for (const HistoryContextMenu::Entry &entry : HistoryContextMenu::entries(in)) {
        contextMenu->addAction(lang(entry.key), this, entry.slot);
    }
    App::setContextItem(uid);

    if (!contextMenu->actions().isEmpty()) {
        connect(contextMenu, &QObject::destroyed, this, &HistoryInnerBase::onMenuDestroy);
        contextMenu->popup(e->globalPos());
        e->accept();
    } else {
        e->ignore();
    }
}
