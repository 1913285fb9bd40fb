#pragma once

// Which entries the message list's context menu offers, in their order, from what lies under
// the pointer and what is selected: the fifteen builders, each adding at most one entry (the
// remote destroy and attention entries by the rights of history/HistoryRights.h). Pure: the
// list computes the inputs once per opening (HistoryInnerBase_menu.cpp) and adds the entries
// to its menu.
//
// User-interface thread only (the items and peers are read without locks).

#include "core/ITextLink.h"
#include "lang/lang.h"

#include <QVector>

class HistoryItem;

namespace Xmpp {
class Peer;
} // namespace Xmpp

namespace HistoryContextMenu {

struct Inputs {
    // The message under the pointer (or under the hovered link); never null for a menu.
    HistoryItem *item = nullptr;
    // The list's chat.
    Xmpp::Peer *chat = nullptr;
    // The link the menu is opened on, or null.
    TextLinkPtr link;
    // 0 nothing selected; -1 a text range, the pointer not on it; 1 on it; 2 whole messages,
    // the pointer on one of them; -2 on none of them.
    int pointerOnSelection = 0;
    bool containsBurn = false;
    bool containsVoteOrReview = false;
    bool onSenderPhoto = false;
    // Every attached item of the selection is a card (true for an empty selection).
    bool allCards = true;
    // Over the whole-selected messages: 0 all may, 1 some, 2 none, -1 none selected.
    int storeState = -1;
    int forwardState = -1;
    // Every whole-selected message is outgoing.
    bool allSelectedOut = false;
};

struct Entry {
    LangKey key;
    // The list's slot, as SLOT() names it.
    const char *slot;
};

QVector<Entry> entries(const Inputs &in);

// The link families of the menu: a photo, a video, an audio or a document link (open, save
// or cancel alike).
bool isPhotoLink(const TextLinkPtr &link);
bool isVideoLink(const TextLinkPtr &link);
bool isAudioLink(const TextLinkPtr &link);
bool isDocumentLink(const TextLinkPtr &link);
bool isMediaFileLink(const TextLinkPtr &link);
// The media of a video, audio or document link is downloading; its local path (checked).
bool mediaDownloading(const TextLinkPtr &link);
QString mediaLocalPath(const TextLinkPtr &link);

} // namespace HistoryContextMenu
