// The bubble's context menu: the steps in their fixed order. Every entry makes this message
// the application's context item and raises one relay of the main content, which the chat's
// message list carries out on that item.

#include "history/historyUI/items/HistoryItemMessageBase.h"

#include "app/ItemRegistry.h"
#include "history/HistoryListContent.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Bot.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/popupmenu.h"

#include <QAction>

// The rectangle is the one remembered from painting, so a message that has not been painted yet
// has an invalid one and gets none of the entries guarded by this test.
bool HistoryItemMessageBase::onBubble(const ShowContextOption &option) const {
    return _bubbleRect.isValid() && _bubbleRect.contains(option.pos);
}

// Two empty names would also compare equal, which is why the menu steps test _with for emptiness
// before they ask this.
bool HistoryItemMessageBase::inOwnChat() const { return _with == Xmpp::selfName(); }

// Gives false when _with is not a group, so callers need no group test of their own. The owner
// counts even when managers() does not list them.
bool HistoryItemMessageBase::userIsGroupAdmin() const {
    Xmpp::Group *group = Xmpp::peerData()->group(_with);
    if (!group) return false;
    const QString self = Xmpp::selfName();
    return group->owner() == self || group->managers().contains(self);
}

// The handler captures the key and not this, so the entry still works if the message object is
// destroyed while the menu is open. The relay pointer is kept without copying its characters: it
// must outlive the action, as the literal behind a SIGNAL() name does.
void HistoryItemMessageBase::addRelayEntry(PopupMenu *menu, const QString &text,
                                           const char *relay) {
    auto *action = new QAction(text, menu);
    const QString uid = key();
    connect(action, &QAction::triggered, action, [uid, relay] {
        // The context item has to be set first, because the relay is raised without naming a
        // message and is carried out on whatever item is current.
        App::setContextItem(uid);
        // The content is looked up when the entry is triggered, not when the menu is built; with
        // no content then, nothing is raised.
        if (HistoryListContent *content = historyListContent()) content->raiseContextRelay(relay);
    });
    menu->addAction(action);
}

// The result of populateContextMenu says only that the menu was not null, so the list of actions
// decides. A position off both the avatar and the bubble passes through every base step without an
// entry, and the caller gets null.
PopupMenu *HistoryItemMessageBase::contextMenuFor(ShowContextOption &option) {
    auto *menu = new PopupMenu(st::defaultPopupMenu);
    populateContextMenu(menu, option);
    if (!menu->actions().isEmpty()) return menu;
    menu->deleteLater();
    return nullptr;
}

bool HistoryItemMessageBase::populateContextMenu(PopupMenu *menu, ShowContextOption &option) {
    if (!menu) return false;
    // Mentioning the sender excludes everything else: once that entry is added, no later step
    // runs. Otherwise the order of the calls below is the order of the entries in the menu.
    if (addAtAction(menu, option)) return true;
    addMove2CloudAction(menu, option);
    addReplyAction(menu, option);
    addOpenContextUrlAction(menu, option);
    addSaveContextAction(menu, option);
    addCopyContextAction(menu, option);
    cancelContextDownloadAction(menu, option);
    showContextInFolderAction(menu, option);
    addForwardMessageAction(menu, option);
    addDeleteMessageAction(menu, option);
    addRemoteDestroyMessageAction(menu, option);
    addToAttantionAction(menu, option);
    addReadStateAction(menu, option);
    return true;
}

// True means the menu is complete. An avatar hit in a chat that is not a group, or in a group
// whose voiceState() is set, gives false and leaves the position to the bubble steps.
bool HistoryItemMessageBase::addAtAction(PopupMenu *menu, ShowContextOption &option) {
    if (!_avatarRect.isValid() || !_avatarRect.contains(option.pos)) return false;
    Xmpp::Group *group = Xmpp::peerData()->group(_with);
    if (!group || group->voiceState()) return false;
    addRelayEntry(menu, lang(lng_context_mention), SIGNAL(mentionContextPeer(bool)));
    return true;
}

void HistoryItemMessageBase::addMove2CloudAction(PopupMenu *menu, ShowContextOption &option) {
    if (!onBubble(option) || _with.isEmpty()) return;
    if (inOwnChat()) {
        addRelayEntry(menu, lang(lng_context_move_to_category), SIGNAL(setMsgToCategory(bool)));
    } else {
        addRelayEntry(menu, lang(lng_context_store_to_cloud), SIGNAL(storeToOrvoCloud(bool)));
    }
}

// Only received messages can be replied to, and only in chats with a user or a group that are not
// the user's own chat or a customer server.
void HistoryItemMessageBase::addReplyAction(PopupMenu *menu, ShowContextOption &option) {
    if (!onBubble(option) || _with.isEmpty() || inOwnChat() || _out) return;
    Xmpp::Peer *peer = Xmpp::peerData()->peer(_with);
    if (!peer || peer->isCustomerServer() || !(peer->isUser() || peer->isGroup())) return;
    // This is a list of admitted kinds: votes and reviews end in the default branch, and a new
    // kind gets no reply entry until it is added here.
    switch (itemType()) {
    case ItemText:
    case ItemImage:
    case ItemAudio:
    case ItemVideo:
    case ItemFile:
    case ItemCard:
    case ItemShare: break;
    default: return;
    }
    addRelayEntry(menu, lang(lng_context_reply_msg), SIGNAL(replyMessage(bool)));
}

// This step and the next four make the bubble test once and leave the entry to the matching Impl
// method. A kind should override the Impl method to keep that test.
void HistoryItemMessageBase::addOpenContextUrlAction(PopupMenu *menu, ShowContextOption &option) {
    if (onBubble(option)) addOpenContextUrlActionImpl(menu, option);
}

void HistoryItemMessageBase::addSaveContextAction(PopupMenu *menu, ShowContextOption &option) {
    if (onBubble(option)) addSaveContextActionImpl(menu, option);
}

void HistoryItemMessageBase::addCopyContextAction(PopupMenu *menu, ShowContextOption &option) {
    if (onBubble(option)) addCopyContextActionImpl(menu, option);
}

void HistoryItemMessageBase::cancelContextDownloadAction(PopupMenu *menu,
                                                         ShowContextOption &option) {
    if (onBubble(option)) cancelContextDownloadActionImpl(menu, option);
}

void HistoryItemMessageBase::showContextInFolderAction(PopupMenu *menu, ShowContextOption &option) {
    if (onBubble(option)) showContextInFolderActionImpl(menu, option);
}

void HistoryItemMessageBase::addForwardMessageAction(PopupMenu *menu, ShowContextOption &option) {
    if (!onBubble(option) || !_canForward) return;
    Xmpp::Peer *peer = Xmpp::peerData()->peer(_with);
    if (!peer) return;
    // A message from a chat with a bot can be forwarded only when the bot is public; a bot that
    // the second lookup does not find counts as not public.
    if (peer->isBot()) {
        Xmpp::Bot *bot = Xmpp::peerData()->bot(_with);
        if (!bot || !bot->isPublic()) return;
    }
    QString text;
    // The kind changes only the wording; the relay below is the same for all of them.
    switch (itemType()) {
    case ItemImage: text = lang(lng_context_forward_image); break;
    case ItemAudio: text = lang(lng_context_forward_audio); break;
    case ItemFile: text = lang(lng_context_forward_file); break;
    default: text = lang(lng_context_forward_msg); break;
    }
    addRelayEntry(menu, text, SIGNAL(forwardContextMessage(bool)));
}

// Unlike its neighbours, this step asks nothing about the chat, the direction or the peer, so any
// message hit on its bubble can be deleted.
void HistoryItemMessageBase::addDeleteMessageAction(PopupMenu *menu, ShowContextOption &option) {
    if (!onBubble(option)) return;
    QString text;
    switch (itemType()) {
    case ItemImage: text = lang(lng_context_delete_image); break;
    case ItemAudio: text = lang(lng_context_delete_audio); break;
    case ItemFile: text = lang(lng_context_delete_file); break;
    default: text = lang(lng_context_delete_msg); break;
    }
    addRelayEntry(menu, text, SIGNAL(deleteContextMessage(bool)));
}

void HistoryItemMessageBase::addRemoteDestroyMessageAction(PopupMenu *menu,
                                                           ShowContextOption &option) {
    if (!onBubble(option) || _with.isEmpty() || !_out) return;
    if (itemType() == ItemVote || itemType() == ItemReview) return;
    Xmpp::Peer *peer = Xmpp::peerData()->peer(_with);
    if (!peer) return;
    // Stays false for a peer that is neither a user nor a group, so such chats get no entry.
    bool allowed = false;
    if (peer->isUser()) {
        allowed = !peer->isSelf() && !peer->isCustomerServer();
    } else if (peer->isGroup()) {
        Xmpp::Group *group = Xmpp::peerData()->group(_with);
        // Either condition is enough: with remoteDestroy() off, a manager still gets the entry for
        // a message they sent, while a plain member does not.
        allowed = group && (group->remoteDestroy() || userIsGroupAdmin());
    }
    if (!allowed) return;
    addRelayEntry(menu, lang(lng_context_remote_destroy_msg),
                  SIGNAL(remoteDestroyContextMessage(bool)));
}

void HistoryItemMessageBase::addToAttantionAction(PopupMenu *menu, ShowContextOption &option) {
    if (!onBubble(option) || _with.isEmpty()) return;
    Xmpp::Group *group = Xmpp::peerData()->group(_with);
    if (!group) return;
    if (itemType() == ItemVote || itemType() == ItemReview) return;
    if (itemType() == ItemAudio && group->voiceState()) return;
    const bool admin = userIsGroupAdmin();
    // Together with the next line: a plain member may mark only their own messages, and not even
    // those while forbiddenState() is set. The owner and managers pass both tests for sent and
    // received messages alike.
    if (!_out && !admin) return;
    if (_out && group->forbiddenState() && !admin) return;
    // Adding and removing raise the same relay; only the label follows the current mark.
    addRelayEntry(menu,
                  _isAttention ? lang(lng_context_remove_from_attention)
                               : lang(lng_context_add_to_attention),
                  SIGNAL(addContextToAttention(bool)));
}

void HistoryItemMessageBase::addReadStateAction(PopupMenu *menu, ShowContextOption &option) {
    if (!onBubble(option) || _with.isEmpty() || !_out) return;
    if (!Xmpp::peerData()->group(_with)) return;
    // Only the two partial group statuses have an entry. Both raise the same fetch, and any other
    // status adds nothing.
    if (_sentStatus == StatusGroupSomeoneRead) {
        addRelayEntry(menu, lang(lng_part_members_read),
                      SIGNAL(groupContextMessageStatusFetch(bool)));
    } else if (_sentStatus == StatusGroupSomeoneBurnt) {
        addRelayEntry(menu, lang(lng_part_members_burn),
                      SIGNAL(groupContextMessageStatusFetch(bool)));
    }
}

void HistoryItemMessageBase::addClearSelectAction(PopupMenu *, ShowContextOption &) {}
void HistoryItemMessageBase::addSelcectAction(PopupMenu *, ShowContextOption &) {}
void HistoryItemMessageBase::addSeeSomebody(PopupMenu *, ShowContextOption &) {}
// The empty Impl methods let a kind override just the entries it has.
void HistoryItemMessageBase::addOpenContextUrlActionImpl(PopupMenu *, ShowContextOption &) {}
void HistoryItemMessageBase::addSaveContextActionImpl(PopupMenu *, ShowContextOption &) {}
void HistoryItemMessageBase::addCopyContextActionImpl(PopupMenu *, ShowContextOption &) {}
void HistoryItemMessageBase::cancelContextDownloadActionImpl(PopupMenu *, ShowContextOption &) {}
void HistoryItemMessageBase::showContextInFolderActionImpl(PopupMenu *, ShowContextOption &) {}
