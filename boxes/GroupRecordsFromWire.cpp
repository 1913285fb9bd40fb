/*
 * Converts protocol records of polls and reviews into the records the windows use, copying
 * strings, lists and numbers into new objects. For each kind, one overload converts a whole record
 * and calls another for every single answer in it. The whole-record converters run their checks
 * before they allocate, so a null result leaves nothing behind. While the answers are copied their
 * names are collected, and the group's members are then compared with them to list those still
 * missing.
 */
#include "boxes/GroupRecordsFromWire.h"

#include "core/logs.h"
#include "core/settings.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"

#include <limits>

namespace {

// Uses the stored size instead of a terminating zero, so the text is copied whole even with a zero
// byte inside.
QString fromWire(const std::string &text) {
    return QString::fromUtf8(text.data(), int(text.size()));
}

// The wire's 64-bit id as the windows' 32-bit one; false (with a warning naming the id only)
// when it does not fit, as a request for its low bits would address another record.
bool recordIdFrom(quint64 wireId, const char *what, quint32 *id) {
    // Without this check 4294967297 would be cut to 1 and address record 1. On failure the output
    // is left untouched, so callers must look at the result before using the id.
    if (wireId > std::numeric_limits<quint32>::max()) {
        LOG_W(QStringLiteral("group %1 %2 skipped: id does not fit in 32 bits")
                  .arg(QLatin1String(what))
                  .arg(wireId));
        return false;
    }
    *id = quint32(wireId);
    return true;
}

// A template, so that it takes the attachment list of a poll and of a review whatever the
// container type is; the order is kept.
template <typename Wire>
QList<GroupTaskInfo::AttachmentInfo> attachmentsFrom(const Wire &list) {
    QList<GroupTaskInfo::AttachmentInfo> out;
    for (const wire::AttachmentInfo &entry : list) {
        out.append(GroupTaskInfo::AttachmentInfo(fromWire(entry.attachment_url()),
                                                 fromWire(entry.attachment_name())));
    }
    return out;
}

// The group's member list as the registry knows it; empty for a group it does not hold.
QStringList groupMembersOf(const QString &groupName) {
    // The registry itself may be absent, which counts the same as an unknown group: no members,
    // and so nobody listed as missing.
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Group *group = peers ? peers->group(groupName) : nullptr;
    return group ? group->members() : QStringList();
}

// Serves both the items a review asks for and the scores inside an answer, so one structure
// carries either meaning.
GroupReviewInfo::ScoreItem scoreItemFrom(const wire::MucReviewItem &item) {
    GroupReviewInfo::ScoreItem out;
    out.itemID = item.item_id();
    out.name = fromWire(item.name());
    out.maxScore = fromWire(item.max_score());
    out.currentScore = fromWire(item.current_score());
    return out;
}

// Who of the members has not answered, in the members' order: every non-empty name that no
// answer names.
QStringList notAnswered(QStringList members, const QStringList &answered) {
    // Members ann, bob, cid with an answer from bob leave ann and cid. The comparison is exact, so
    // a name spelled with other capitals still counts as missing. The list was passed by value,
    // and the caller's copy keeps all its names.
    for (const QString &name : answered) members.removeAll(name);
    QStringList out;
    for (const QString &name : members) {
        if (validString(name)) out.append(name);
    }
    return out;
}

} // namespace

// Gives null for null input alone; callers that pass the address of a list element can use the
// result without a check.
GroupVoteInfo::UserMucVoteResult *GroupVoteInfoFrom(const wire::UserMucVoteResult *result) {
    if (!result) return nullptr;
    auto *out = new GroupVoteInfo::UserMucVoteResult;
    out->voter = fromWire(result->voter());
    for (quint32 index : result->option_index()) out->optionIndexList.append(index);
    out->feedback = fromWire(result->feedback());
    return out;
}

// All refusals stand before the record is created. Past that point nothing returns early, which is
// what keeps a half-filled record from leaking.
GroupVoteInfo *GroupVoteInfoFrom(const wire::MucVoteInfo *info) {
    if (!info) return nullptr;
    quint32 id = 0;
    if (!recordIdFrom(info->muc_vote_id(), "vote", &id)) return nullptr;
    QStringList options;
    for (const std::string &option : info->option_list()) {
        const QString text = fromWire(option);
        if (validString(text)) options.append(text);
    }
    const wire::MucVoteResult &result = info->result();
    // Compares with the options that were kept: A, an empty text and B leave two options, so three
    // counts make the poll unusable while two are accepted.
    if (options.size() < 2 || result.option_count_size() > options.size()) return nullptr;

    auto *out = new GroupVoteInfo(id);
    out->groupName = fromWire(info->mucroomname());
    out->originator = fromWire(info->originator());
    out->subject = fromWire(info->subject());
    out->optionList = options;
    out->maxUserOptionCount = info->max_user_option_count();
    // Any status other than Running, including a value not known here, becomes Closed.
    out->status = info->status() == wire::Running ? GroupVoteInfo::Running : GroupVoteInfo::Closed;
    out->attachmentList = attachmentsFrom(info->attachment_list());
    if (result.has_my_voted_result())
        out->result.myVotedResult = GroupVoteInfoFrom(&result.my_voted_result());
    out->result.totalCount = qint32(result.total_count());
    for (quint32 count : result.option_count()) out->result.optionCountList.append(count);
    QStringList answered;
    // One pass fills the list of voters and the names that the missing members are found from, so
    // each name in one list is in the other.
    for (const wire::UserMucVoteResult &vote : result.user_vote_result_list()) {
        GroupVoteInfo::UserMucVoteResult *entry = GroupVoteInfoFrom(&vote);
        answered.append(entry->voter);
        out->result.pollers.append(entry);
    }
    for (const QString &name : notAnswered(groupMembersOf(out->groupName), answered)) {
        auto *entry = new GroupVoteInfo::UserMucVoteResult;
        entry->voter = name;
        entry->feedback = QStringLiteral("");
        out->result.unpollers.append(entry);
    }
    // An absent field reads as 0.
    out->visiblePersonnel = info->has_visible_personnel() ? qint32(info->visible_personnel()) : 0;
    return out;
}

// Scores keep the order in which they came. The score table matches them to the review's items by
// position, not by item id, so sorting or skipping entries here would put scores on the wrong
// rows.
GroupReviewInfo::UserMucReviewResult *GroupReviewInfoFrom(const wire::UserMucReviewResult *result) {
    if (!result) return nullptr;
    auto *out = new GroupReviewInfo::UserMucReviewResult;
    out->reviewer = fromWire(result->reviewer());
    out->feedback = fromWire(result->feedback());
    for (const wire::MucReviewItem &item : result->muc_review_item_list())
        out->scoreItemList.append(scoreItemFrom(item));
    return out;
}

// Runs the same course as the poll converter, but the id is the single thing besides null input
// that can refuse a review; one without score items is still converted.
GroupReviewInfo *GroupReviewInfoFrom(const wire::MucReviewInfo *info) {
    if (!info) return nullptr;
    quint32 id = 0;
    if (!recordIdFrom(info->muc_review_id(), "review", &id)) return nullptr;
    auto *out = new GroupReviewInfo(id);
    out->groupName = fromWire(info->mucroomname());
    out->originator = fromWire(info->originator());
    out->subject = fromWire(info->subject());
    out->status =
        info->status() == wire::Running ? GroupReviewInfo::Running : GroupReviewInfo::Closed;
    out->attachmentList = attachmentsFrom(info->attachment_list());
    const wire::MucReviewResult &result = info->result();
    // Left null when the server sends no own result, and hasOwnAnswer relies on that to tell
    // whether the user has reviewed.
    if (result.has_my_review_result())
        out->result.myReviewResult = GroupReviewInfoFrom(&result.my_review_result());
    out->result.totalCount = qint32(result.total_count());
    QStringList answered;
    for (const wire::UserMucReviewResult &review : result.user_review_result_list()) {
        GroupReviewInfo::UserMucReviewResult *entry = GroupReviewInfoFrom(&review);
        answered.append(entry->reviewer);
        out->result.reviewers.append(entry);
    }
    for (const QString &name : notAnswered(groupMembersOf(out->groupName), answered)) {
        auto *entry = new GroupReviewInfo::UserMucReviewResult;
        entry->reviewer = name;
        entry->feedback = QStringLiteral("");
        out->result.unreviewers.append(entry);
    }
    out->visiblePersonnel = info->has_visible_personnel() ? qint32(info->visible_personnel()) : 0;
    // These are the items to score, with their ranges; their order decides the order of the rows
    // in the form.
    for (const wire::MucReviewItem &item : info->muc_review_item_list())
        out->scoreItemList.append(scoreItemFrom(item));
    return out;
}
