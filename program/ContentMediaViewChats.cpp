/*
 * Turns the viewer's questions into guarded calls on the history, the item and the main content.
 * The reading methods answer a null history or item, or an unknown kind, with null, 0, false or an
 * empty string. The acting methods look the main content up at each call and do nothing without
 * it. Showing a chat or a profile goes through App::mainContentTargets(), while forward and delete
 * need the MainWidget itself.
 */
#include "program/ContentMediaViewChats.h"

#include "app/LinkTargets.h"
#include "app/appaccessors.h"
#include "history/History.h"
#include "history/HistoryFileMedia.h"
#include "history/HistoryPhotoMedia.h"
#include "main/mainpages.h"
#include "main/mainwidget.h"
#include "session/peer/Peer.h"

namespace {

// The viewer's kinds are the history's overview kinds; anything else has no list.
bool knownKind(int kind) { return kind >= 0 && kind < OverviewCount; }

} // namespace

Xmpp::Peer *ContentMediaViewChats::historyPeer(History *history) const {
    return history ? history->getPeer() : nullptr;
}

int ContentMediaViewChats::overviewSize(History *history, int kind) const {
    return history && knownKind(kind) ? history->getOverviewSize(kind) : 0;
}

int ContentMediaViewChats::overviewCount(History *history, int kind) const {
    return history && knownKind(kind) ? history->getOverviewCount(kind) : 0;
}

// The bound is the overview's size, not its count: with a size of 3, indexes 0 to 2 are looked up,
// while -1 and 3 give an empty string. The kind is tested first, so getOverviewSize is not asked
// about an unknown one.
QString ContentMediaViewChats::overviewMsgId(History *history, int kind, int index) const {
    if (!history || !knownKind(kind) || index < 0 || index >= history->getOverviewSize(kind)) {
        return QString();
    }
    return history->getOverviewMsgID(kind, index);
}

Xmpp::Peer *ContentMediaViewChats::itemFrom(const HistoryItem *item) const {
    return item ? item->from() : nullptr;
}

bool ContentMediaViewChats::itemCanDelete(const HistoryItem *item) const {
    // The signed-in content asks before deleting; without it nothing could be deleted.
    return item && item->canDelete() && qobject_cast<MainWidget *>(App::main());
}

PhotoData *ContentMediaViewChats::itemPhoto(const HistoryItem *item) const {
    HistoryMedia *media = item ? item->getMedia() : nullptr;
    if (!media || media->type() != MediaTypePhoto) return nullptr;
    auto *photo = dynamic_cast<HistoryPhoto *>(media);
    return photo ? photo->photo() : nullptr;
}

DocumentData *ContentMediaViewChats::itemDocument(const HistoryItem *item) const {
    // dynamic_cast of a null pointer gives null, so a missing item, an item without media and
    // media of another class all end as null here.
    auto *document = dynamic_cast<HistoryDocument *>(item ? item->getMedia() : nullptr);
    return document ? document->document() : nullptr;
}

void ContentMediaViewChats::showPeerHistory(const QString &peer, const QString &messageId) {
    if (App::MainContentTargets *content = App::mainContentTargets()) {
        content->showPeerHistory(peer, messageId, false);
    }
}

void ContentMediaViewChats::showPeerProfile(Xmpp::Peer *peer) {
    App::MainContentTargets *content = App::mainContentTargets();
    if (peer && content) content->showPeerProfileSignal(peer->name());
}

void ContentMediaViewChats::forwardContextItem() {
    auto *content = qobject_cast<MainWidget *>(App::main());
    if (content) content->forwardLayer(0);
}

void ContentMediaViewChats::deleteContextItem() {
    auto *content = qobject_cast<MainWidget *>(App::main());
    if (content) content->deleteLayer(-1);
}
