#include "history/HistoryContextMenu.h"

#include "app/MediaLinks.h"
#include "app/MessageLinks.h"
#include "app/OpenWith.h"
#include "app/structs.h"
#include "core/settings.h"
#include "history/HistoryItem.h"
#include "history/HistoryRights.h"
#include "history/HistoryTypes.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"

namespace HistoryContextMenu {
namespace {

using Msg = Xmpp::Message;

bool ofType(const TextLinkPtr &link, const char *name) {
    return link && link->type() == QLatin1String(name);
}

// The five kinds whose "Open" entry clicks the link itself.
bool isOpenableLink(const TextLinkPtr &link) {
    return ofType(link, "PhotoLink") || ofType(link, "TextLink") || ofType(link, "EmailLink") ||
           ofType(link, "MentionLink") || ofType(link, "HashtagLink");
}

// A video, audio or document link whose media does not download now.
bool idleMediaLink(const TextLinkPtr &link) {
    return isMediaFileLink(link) && !mediaDownloading(link);
}

bool anyOf(int value, std::initializer_list<int> values) {
    for (int v : values)
        if (v == value) return true;
    return false;
}

struct Builder {
    const Inputs &in;
    QVector<Entry> result;

    const Msg *msg() const { return in.item->message(); }
    int msgType() const { return msg() ? int(msg()->type()) : 0; }
    bool voteOrReview() const {
        return msgType() == Msg::GroupVote || msgType() == Msg::GroupReview;
    }
    bool itemIsMessage() const { return in.item->type() == HistoryItemMessage; }
    bool itemBurn() const { return msg() && msg()->burnType() == Msg::BurnShould; }
    bool chatIsSelf() const { return in.chat && in.chat->isSelf(); }
    bool pos(std::initializer_list<int> values) const {
        return anyOf(in.pointerOnSelection, values);
    }
    void add(LangKey key, const char *slot) { result.push_back({key, slot}); }
    // The photo, audio and document variants of an entry, else its plain text.
    LangKey byMedia(LangKey photo, LangKey audio, LangKey document, LangKey other) const {
        if (isPhotoLink(in.link)) return photo;
        if (isAudioLink(in.link)) return audio;
        if (isDocumentLink(in.link)) return document;
        return other;
    }

    void move2Cloud() {
        if (in.onSenderPhoto || in.containsBurn || in.containsVoteOrReview) return;
        if (chatIsSelf()) {
            if (!in.item->out()) return;
            if (pos({2})) {
                add(lng_context_move_to_category, SLOT(setMsgsToCategory()));
            } else if (pos({0, 1, -1})) {
                add(lng_context_move_to_category, SLOT(setMsgToCategory()));
            }
        } else if (pos({2})) {
            if (anyOf(in.storeState, {0, 1})) {
                add(lng_context_store_to_cloud, SLOT(storeMultiToOrvoCloud()));
            }
        } else if (pos({0, 1, -1}) && in.item->canStoreToOrvo()) {
            add(lng_context_store_to_cloud, SLOT(storeToOrvoCloud()));
        }
    }

    void mention() {
        if (!in.onSenderPhoto || !in.chat || !in.chat->isGroup() || in.item->out()) return;
        const auto *group = static_cast<const Xmpp::Group *>(in.chat);
        if (!group->voiceState()) add(lng_context_mention, SLOT(mentionContextPeer()));
    }

    void reply() {
        const Xmpp::Peer *chat = in.chat;
        if (!chat || chat->isSelf() || !(chat->isUser() || chat->isGroup())) return;
        if (chat->isCustomerServer() || chat->isBot() || chat->isChannel()) return;
        if (in.onSenderPhoto || in.containsBurn || in.containsVoteOrReview) return;
        if (msgType() == Msg::ChannelArticle || in.item->out()) return;
        if (in.item->uuid().isEmpty() || !itemIsMessage() || pos({2, -2})) return;
        add(lng_context_reply_msg, SLOT(replyMessage()));
    }

    void openContextUrl() {
        if (in.onSenderPhoto || voteOrReview()) return;
        const TextLinkPtr &link = in.link;
        if (isOpenableLink(link)) {
            LangKey key = lng_context_open_link;
            if (ofType(link, "PhotoLink")) key = lng_context_open_image;
            if (ofType(link, "EmailLink")) key = lng_context_open_email;
            if (ofType(link, "MentionLink")) key = lng_context_open_mention;
            if (ofType(link, "HashtagLink")) key = lng_context_open_hashtag;
            add(key, SLOT(openContextUrl()));
            return;
        }
        if (idleMediaLink(link)) {
            const LangKey key = isVideoLink(link)   ? lng_context_open_video
                                : isAudioLink(link) ? lng_context_open_audio
                                                    : lng_context_open_file;
            add(key, SLOT(openContextFile()));
        } else if (link && !isMediaFileLink(link) && msgType() == Msg::ChannelArticle) {
            add(lng_context_open_article, SLOT(openArticle()));
        }
        if (msgType() == Msg::Share) add(lng_context_open_link, SLOT(openUrl()));
    }

    void save() {
        if (in.onSenderPhoto) return;
        if (isPhotoLink(in.link)) {
            add(lng_context_save_image, SLOT(saveContextImage()));
        } else if (idleMediaLink(in.link)) {
            const LangKey key = isVideoLink(in.link)   ? lng_context_save_video
                                : isAudioLink(in.link) ? lng_context_save_audio
                                                       : lng_context_save_file;
            add(key, SLOT(saveContextFile()));
        }
    }

    void copy() {
        if (in.onSenderPhoto) return;
        if (pos({1, 2})) {
            if (!in.containsVoteOrReview && !in.containsBurn && !in.allCards) {
                add(lng_context_copy_selected, SLOT(copySelectedText()));
            }
            return;
        }
        if (!anyOf(msgType(), {Msg::Text, Msg::Image}) || itemBurn()) return;
        const TextLinkPtr &link = in.link;
        if (isPhotoLink(link)) {
            add(lng_context_copy_image, SLOT(copyContextImage()));
        } else if (!link || ofType(link, "PeerLink")) {
            add(lng_context_copy_text, SLOT(copyContextText()));
        } else {
            LangKey key = lng_context_copy_text;
            if (ofType(link, "TextLink")) key = lng_context_copy_link;
            if (ofType(link, "EmailLink")) key = lng_context_copy_email;
            if (ofType(link, "MentionLink")) key = lng_context_copy_mention;
            if (ofType(link, "HashtagLink")) key = lng_context_copy_hashtag;
            add(key, SLOT(copyContextUrl()));
        }
    }

    void cancelDownload() {
        if (in.onSenderPhoto || !isMediaFileLink(in.link) || !mediaDownloading(in.link)) return;
        add(lng_context_cancel_download, SLOT(cancelContextDownload()));
    }

    void showInFolder() {
        if (in.onSenderPhoto || !idleMediaLink(in.link)) return;
        if (mediaLocalPath(in.link).isEmpty()) return;
        add(revealsInFinder() ? lng_context_show_in_finder : lng_context_show_in_folder,
            SLOT(showContextInFolder()));
    }

    void forward() {
        if (in.onSenderPhoto) return;
        if (pos({2})) {
            if (!in.containsBurn && !in.containsVoteOrReview && anyOf(in.forwardState, {0, 1})) {
                add(lng_context_forward_selected, SLOT(forwardMultiMessage()));
            }
            return;
        }
        if (!pos({0, 1, -1}) || !in.item->canForward() || !itemIsMessage()) return;
        if (in.item->uuid().isEmpty() || in.item->serviceMsg() || itemBurn()) return;
        if (in.containsVoteOrReview) return;
        add(byMedia(lng_context_forward_image, lng_context_forward_audio, lng_context_forward_file,
                    lng_context_forward_msg),
            SLOT(forwardMessage()));
    }

    void remove() {
        if (in.onSenderPhoto) return;
        if (pos({2})) {
            add(lng_context_delete_selected, SLOT(deleteMultiMessage()));
        } else if (itemIsMessage() && in.item->canDelete()) {
            add(byMedia(lng_context_delete_image, lng_context_delete_audio, lng_context_delete_file,
                        lng_context_delete_msg),
                SLOT(deleteMessage()));
        }
    }

    void remoteDestroy() {
        const Xmpp::Peer *with = in.item->with();
        const Xmpp::Group *group = (with && with->isGroup()) ? with->asGroup() : nullptr;
        if (!HistoryRights::remoteDestroyRight(group, HistoryRights::roleIn(group))) return;
        if (!HistoryRights::chatHasRemoteDestroy(in.chat) || voteOrReview()) return;
        if (pos({2})) {
            if (in.allSelectedOut && !in.containsVoteOrReview) {
                add(lng_context_remote_destroy_selected, SLOT(remoteDestroyMultiMessage()));
            }
        } else if (in.item->out()) {
            add(lng_context_remote_destroy_msg, SLOT(remoteDestroyMessage()));
        }
    }

    void clearSelection() {
        if (!in.onSenderPhoto && pos({2})) {
            add(lng_context_clear_selection, SLOT(clearSelectedMessage()));
        }
    }

    void attention() {
        if (in.onSenderPhoto || in.containsBurn || itemBurn() || !pos({0, 1, -1})) return;
        const Xmpp::Peer *with = in.item->with();
        const Xmpp::Group *group = (with && with->isGroup()) ? with->asGroup() : nullptr;
        if (!group || !msg()) return;
        if (group->voiceState() && msgType() != Msg::Audio) return;
        if (voteOrReview()) return;
        if (!HistoryRights::attentionRight(group, HistoryRights::roleIn(group), in.item->out())) {
            return;
        }
        add(msg()->attention() ? lng_context_remove_from_attention : lng_context_add_to_attention,
            SLOT(addToAttention()));
    }

    void readState() {
        if (!pos({0, 1, -1}) || !msg()) return;
        const Xmpp::Peer *with = in.item->with();
        if (!with || !with->isGroup() || !in.item->out()) return;
        if (msg()->readState() == Msg::groupSomeoneRead) {
            add(lng_part_members_read, SLOT(groupMessageStatusFetch()));
        }
    }

    void select() {
        if (in.onSenderPhoto || !pos({0, -1, -2})) return;
        if (in.item->uuid().isEmpty() || !itemIsMessage() || in.item->serviceMsg()) return;
        add(byMedia(lng_context_select_image, lng_context_select_audio, lng_context_select_file,
                    lng_context_select_msg),
            SLOT(selectMessage()));
    }
};

} // namespace

QVector<Entry> entries(const Inputs &in) {
    Builder b{in, {}};
    if (!in.item) return b.result;
    b.move2Cloud();
    b.mention();
    b.reply();
    b.openContextUrl();
    b.save();
    b.copy();
    b.cancelDownload();
    b.showInFolder();
    b.forward();
    b.remove();
    b.remoteDestroy();
    b.clearSelection();
    b.attention();
    b.readState();
    b.select();
    return b.result;
}

bool isPhotoLink(const TextLinkPtr &link) { return ofType(link, "PhotoLink"); }

bool isVideoLink(const TextLinkPtr &link) { return dynamic_cast<VideoLink *>(link.data()); }

bool isAudioLink(const TextLinkPtr &link) { return dynamic_cast<AudioLink *>(link.data()); }

bool isDocumentLink(const TextLinkPtr &link) { return dynamic_cast<DocumentLink *>(link.data()); }

bool isMediaFileLink(const TextLinkPtr &link) {
    return isVideoLink(link) || isAudioLink(link) || isDocumentLink(link);
}

bool mediaDownloading(const TextLinkPtr &link) {
    if (auto *video = dynamic_cast<VideoLink *>(link.data())) {
        return video->video() && video->video()->loader;
    }
    if (auto *audio = dynamic_cast<AudioLink *>(link.data())) {
        return audio->audio() && audio->audio()->loader;
    }
    if (auto *document = dynamic_cast<DocumentLink *>(link.data())) {
        return document->document() && document->document()->loader;
    }
    return false;
}

QString mediaLocalPath(const TextLinkPtr &link) {
    if (auto *video = dynamic_cast<VideoLink *>(link.data())) {
        return video->video() ? video->video()->already(true) : QString();
    }
    if (auto *audio = dynamic_cast<AudioLink *>(link.data())) {
        return audio->audio() ? audio->audio()->already(true) : QString();
    }
    if (auto *document = dynamic_cast<DocumentLink *>(link.data())) {
        return document->document() ? document->document()->already(true) : QString();
    }
    return QString();
}

} // namespace HistoryContextMenu
