/*
 * Routes clicks on message links to the main content. An acting onClick first gets its target from
 * actingContent(), where a null answer ends the click, then tests its own fields and calls the
 * content's method for that kind of link. The links change no state of their own, so a repeated
 * click makes the same request again. MessageLink differs from the rest: it also consults the item
 * registry before it jumps, and it passes its fields on untested.
 */
#include "app/MessageLinks.h"

#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "core/settings.h"

#include <QUrl>

namespace {

constexpr uint64 kNoId = ~uint64(0);

// The main content when the click is one that acts: the left button, with the content there.
App::MainContentTargets *actingContent(Qt::MouseButton button) {
    return button == Qt::LeftButton ? App::mainContentTargets() : nullptr;
}

bool isWebAddress(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace

// type() returns a reference, so the name must outlive the call; a function-local static gives
// each class one such object, where a plain local would leave the reference dangling.
#define TESSALY_LINK_TYPE(Class, Name)                                                             \
    const QLatin1String &Class::type() const {                                                     \
        static const QLatin1String name(Name);                                                     \
        return name;                                                                               \
    }

TESSALY_LINK_TYPE(GroupVoteOpenLink, "GroupVoteOpenLink")
TESSALY_LINK_TYPE(GroupReviewOpenLink, "GroupReviewOpenLink")
TESSALY_LINK_TYPE(FailedMsgResendLink, "FailedMsgResendLink")
TESSALY_LINK_TYPE(GroupReadStateLink, "GroupReadStateLink")
TESSALY_LINK_TYPE(ShareMsgOpenLink, "ShareMsgOpenLink")
TESSALY_LINK_TYPE(ChannelArticleOpenLink, "ChannelArticleOpenLink")
TESSALY_LINK_TYPE(MessageLink, "MessageLink")
TESSALY_LINK_TYPE(CommentsLink, "CommentsLink")
TESSALY_LINK_TYPE(Xmpp::PeerLink, "PeerLink")
#undef TESSALY_LINK_TYPE

void GroupVoteOpenLink::onClick(Qt::MouseButton button) const {
    if (App::MainContentTargets *content = actingContent(button)) {
        if (validString(_group) && _pollId != kNoId) content->showGroupVote(_group, _pollId);
    }
}

void GroupReviewOpenLink::onClick(Qt::MouseButton button) const {
    if (App::MainContentTargets *content = actingContent(button)) {
        if (validString(_group) && _reviewId != kNoId) content->showGroupReview(_group, _reviewId);
    }
}

void FailedMsgResendLink::onClick(Qt::MouseButton button) const {
    if (App::MainContentTargets *content = actingContent(button)) {
        if (validString(_peer) && validString(_msgUid)) {
            content->resendFailedMsgWithBox(_peer, _msgUid);
        }
    }
}

void GroupReadStateLink::onClick(Qt::MouseButton button) const {
    if (App::MainContentTargets *content = actingContent(button)) {
        if (validString(_group) && validString(_msgUid)) {
            content->fetchGroupMsgStatus(_group, _msgUid);
        }
    }
}

void ShareMsgOpenLink::onClick(Qt::MouseButton button) const {
    if (App::MainContentTargets *content = actingContent(button)) {
        // Trimmed before both tests, so surrounding spaces neither count as an address nor spoil
        // the strict parse in isWebAddress().
        const QString url = _url.trimmed();
        if (validString(url)) content->openUrl(url, isWebAddress(url));
    }
}

void ChannelArticleOpenLink::onClick(Qt::MouseButton button) const {
    if (App::MainContentTargets *content = actingContent(button)) {
        if (validString(_channelId) && validString(_articleId)) {
            content->openChannelArticelUrl(_channelId, _articleId, _content);
        }
    }
}

void MessageLink::onClick(Qt::MouseButton button) const {
    App::MainContentTargets *content = actingContent(button);
    if (!content) return;
    // The return place is optional: with no registry, no moused item, or an item of another peer,
    // the push is skipped and the jump below still happens.
    if (App::LinkItems *items = App::linkItems()) {
        HistoryItem *item = App::histItemById(App::mousedItem());
        if (item && items->itemPeerName(item) == _peer) content->pushReplyReturn(item);
    }
    content->showPeerHistory(_peer, _msgUid, false);
}

namespace Xmpp {

void PeerLink::onClick(Qt::MouseButton button) const {
    if (App::MainContentTargets *content = actingContent(button)) {
        content->showPeerProfileSignal(_peerName);
    }
}

} // namespace Xmpp
