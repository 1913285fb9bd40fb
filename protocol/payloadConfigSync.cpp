#include "protocol/payloadConfigSync.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <climits>

namespace protobuf {
namespace configSync {

using detail::utf8;

namespace {

template <typename Setter>
QByteArray userPublicSet(Setter setter) {
    wire::UserPublicSetRequest request;
    setter(request);
    return base64ByteArrayFrom(&request);
}

template <typename Setter>
QByteArray groupSet(const QString &group, Setter setter) {
    wire::MucRoomSetPropertiesRequest request;
    request.set_mucroommname(utf8(group));
    setter(request);
    return base64ByteArrayFrom(&request);
}

} // namespace

QByteArray syncRequestWithVersion(SyncOption option) {
    wire::AllSyncRequest request;
    const auto wanted = [&option](configSyncItem item) {
        return option[item] != SyncOption::NotRequested;
    };
    if (wanted(SyncMyPublic))
        request.mutable_my_public_sync()->set_versioncode(option[SyncMyPublic]);
    if (wanted(SyncMyPrivate))
        request.mutable_my_private_sync()->set_versioncode(option[SyncMyPrivate]);
    if (wanted(SyncOrvoPondra))
        request.mutable_orvo_pondra_sync()->set_versioncode(option[SyncOrvoPondra]);
    if (wanted(SyncFriends))
        request.mutable_friends_sync_request()->set_versioncode(option[SyncFriends]);
    if (wanted(SyncMucRooms))
        request.mutable_mucrooms_sync_request()->set_versioncode(option[SyncMucRooms]);
    if (wanted(SyncChannels))
        request.mutable_channels_sync()->set_versioncode(option[SyncChannels]);
    if (wanted(SyncGlobalParams))
        request.mutable_global_params_sync()->set_versioncode(option[SyncGlobalParams]);
    return base64ByteArrayFrom(&request);
}

QByteArray singleSyncRequestWithVersion(quint64 version, configSyncItem item) {
    if (int(item) < 0 || int(item) >= SyncItemCount) return QByteArray();
    SyncOption option;
    option[item] = version;
    return syncRequestWithVersion(option);
}

QByteArray userPublicSetNickname(const QString &nickname) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_nickname(utf8(nickname)); });
}

QByteArray userPublicSetAvatar(const QString &originalUrl, const QString &thumbUrl) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) {
        r.set_photo_original_url(utf8(originalUrl));
        r.set_photo_thumb_url(utf8(thumbUrl));
    });
}

QByteArray userPublicSetShowNumber(bool show) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_show_phone_switch(show); });
}

QByteArray userPublicSetDuty(const QString &duty) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_duty(utf8(duty)); });
}

QByteArray userPublicSetLabel(const QString &labelJson) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_label(utf8(labelJson)); });
}

QByteArray userPublicSetScreenshotPunish(bool on) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_screenshot_punish(on); });
}

QByteArray userPublicSetOrvoID(const QString &publicId) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_orvoid(utf8(publicId)); });
}

QByteArray userPublicSetRequestDepartment(quint64 departmentId) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_departmentid(departmentId); });
}

QByteArray userPublicSetRequestDepartmentGroup(const QString &group) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_group(utf8(group)); });
}

QByteArray audoAddUser(const QString &userName) {
    wire::AddFriendRequest request;
    request.set_username(utf8(userName));
    return base64ByteArrayFrom(&request);
}

QByteArray groupNicknameSet(const QString &group, const QString &subject) {
    return groupSet(group,
                    [&](wire::MucRoomSetPropertiesRequest &r) { r.set_subject(utf8(subject)); });
}

QByteArray groupOrvoIDSet(const QString &group, const QString &publicId) {
    return groupSet(group,
                    [&](wire::MucRoomSetPropertiesRequest &r) { r.set_orvoid(utf8(publicId)); });
}

QByteArray groupScreenshotPunishSet(const QString &group, bool on) {
    return groupSet(group,
                    [&](wire::MucRoomSetPropertiesRequest &r) { r.set_screenshot_punish(on); });
}

QByteArray groupMemberSendTopMessageSet(const QString &group, bool on) {
    return groupSet(group,
                    [&](wire::MucRoomSetPropertiesRequest &r) { r.set_membersendtopmessage(on); });
}

QByteArray groupVoiceOnlyModeSet(const QString &group, bool on) {
    return groupSet(group, [&](wire::MucRoomSetPropertiesRequest &r) { r.set_only_audio(on); });
}

QByteArray groupMembersMutedModeSet(const QString &group, bool on) {
    return groupSet(group,
                    [&](wire::MucRoomSetPropertiesRequest &r) { r.set_only_owner_voice(on); });
}

QByteArray groupAutoRequestAgree(const QString &group, bool on) {
    return groupSet(group,
                    [&](wire::MucRoomSetPropertiesRequest &r) { r.set_autorequestagree(on); });
}

QByteArray groupMemberHide(const QString &group, bool on) {
    return groupSet(group, [&](wire::MucRoomSetPropertiesRequest &r) { r.set_memberhide(on); });
}

QByteArray groupOrvoIdSearchable(const QString &group, bool on) {
    return groupSet(group, [&](wire::MucRoomSetPropertiesRequest &r) { r.set_orvoidsearch(on); });
}

QByteArray groupPublicSwitch(const QString &group, bool on) {
    return groupSet(group, [&](wire::MucRoomSetPropertiesRequest &r) { r.set_ispublic(on); });
}

QByteArray groupAvatar(const QString &group, const QString &avatarUrl) {
    return groupSet(
        group, [&](wire::MucRoomSetPropertiesRequest &r) { r.set_avatarurl(utf8(avatarUrl)); });
}

QByteArray groupRemoteDestroyAllowed(const QString &group, bool on) {
    return groupSet(group,
                    [&](wire::MucRoomSetPropertiesRequest &r) { r.set_remotedestroyallowed(on); });
}

QByteArray groupManager(const QString &group, const QStringList &managers) {
    return groupSet(group, [&](wire::MucRoomSetPropertiesRequest &r) {
        r.set_emptymucroommanagers(managers.isEmpty());
        for (const QString &manager : managers) r.add_mucroommanagers(utf8(manager));
    });
}

wire::AllSyncResponse syncResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::AllSyncResponse>(text);
}

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr int kFriendsField = 5; // AllSyncResponse.friendsSyncResponse

// Walks the fields of a message's bytes in order: `each(field number, wire type, the bytes
// of the whole field, the bytes of its value when length-delimited)`. False at damage; a
// length-delimited field cut short by the end is passed on with what there is of it.
template <typename Each>
bool walkFields(const uint8_t *data, int size, Each each) {
    google::protobuf::io::CodedInputStream in(data, size);
    in.SetTotalBytesLimit(INT_MAX);
    for (;;) {
        const int start = in.CurrentPosition();
        const uint32_t tag = in.ReadTag();
        if (tag == 0) return in.CurrentPosition() == size;
        const int field = int(WireFormatLite::GetTagFieldNumber(tag));
        const auto type = WireFormatLite::GetTagWireType(tag);
        int valueStart = -1, valueSize = 0;
        if (type == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            uint32_t length = 0;
            if (!in.ReadVarint32(&length)) return false;
            if (length > uint32_t(size - in.CurrentPosition())) {
                // Cut short: what there is of it, as a whole parse would read it up to the cut.
                const int value = in.CurrentPosition();
                each(field, type, start, size - start, value, size - value);
                return false;
            }
            valueStart = in.CurrentPosition();
            valueSize = int(length);
            if (!in.Skip(int(length))) return false;
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return false;
        }
        each(field, type, start, in.CurrentPosition() - start, valueStart, valueSize);
    }
}

} // namespace

SyncAnswer::SyncAnswer(const QByteArray &payload) : m_payload(payload) {
    const auto *data = reinterpret_cast<const uint8_t *>(m_payload.constData());
    // Every field but the friends section is parsed as it stands; the friends section is
    // only marked (a message field given more than once is the merge of its occurrences).
    std::string rest;
    walkFields(data, m_payload.size(),
               [&](int field, WireFormatLite::WireType type, int start, int size, int value,
                   int valueSize) {
                   if (field == kFriendsField &&
                       type == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
                       m_friends.append({value, valueSize});
                   } else {
                       rest.append(m_payload.constData() + start, size_t(size));
                   }
               });
    m_response.ParsePartialFromString(rest);
    if (m_friends.isEmpty()) return;
    // Its own fields but the entries: the version, and what a reader does not know.
    std::string own;
    for (const QPair<int, int> &range : qAsConst(m_friends)) {
        walkFields(data + range.first, range.second,
                   [&](int field, WireFormatLite::WireType, int start, int size, int, int) {
                       if (field < 2 || field > 4)
                           own.append(m_payload.constData() + range.first + start, size_t(size));
                   });
    }
    m_response.mutable_friendssyncresponse()->ParsePartialFromString(own);
}

void SyncAnswer::forEachFriend(
    int field, const std::function<void(const wire::UserPublicSyncResponse &)> &each) const {
    const auto *data = reinterpret_cast<const uint8_t *>(m_payload.constData());
    for (const QPair<int, int> &range : m_friends) {
        walkFields(
            data + range.first, range.second,
            [&](int number, WireFormatLite::WireType type, int, int, int value, int valueSize) {
                if (number != field || type != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) return;
                wire::UserPublicSyncResponse entry;
                entry.ParsePartialFromArray(data + range.first + value, valueSize);
                each(entry);
            });
    }
}

QStringList SyncAnswer::removedFriends() const {
    QStringList names;
    const auto *data = reinterpret_cast<const uint8_t *>(m_payload.constData());
    for (const QPair<int, int> &range : m_friends) {
        walkFields(
            data + range.first, range.second,
            [&](int number, WireFormatLite::WireType type, int, int, int value, int valueSize) {
                if (number != 4 || type != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) return;
                names.append(
                    QString::fromUtf8(m_payload.constData() + range.first + value, valueSize));
            });
    }
    return names;
}

wire::UserPublicPresenceMessage userPublicPresenceFrom(const QByteArray &text) {
    return tolerantFrom<wire::UserPublicPresenceMessage>(text);
}

wire::UserPrivateSyncResponse userPrivateResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::UserPrivateSyncResponse>(text);
}

wire::MucRoomUpdatePresenceMessage mucRoomUpdatePresenceMessageFrom(const QByteArray &text) {
    return strictFrom<wire::MucRoomUpdatePresenceMessage>(text);
}

wire::SubscribedMessage subscribedMessageFrom(const QByteArray &text) {
    return strictFrom<wire::SubscribedMessage>(text);
}

wire::UserPublicSetResponse userPublicSetResponseFrom(const QByteArray &text) {
    return strictFrom<wire::UserPublicSetResponse>(text);
}

wire::MucRoomSetPropertiesResponse mucroomSetPropertiesResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucRoomSetPropertiesResponse>(text);
}

wire::MucroomBasicGetResponse mucroomBasicInfoResponseFrom(const QByteArray &text) {
    return strictFrom<wire::MucroomBasicGetResponse>(text);
}

wire::UserBasicGetResponse userBasicInfoResponseFrom(const QByteArray &text) {
    return strictFrom<wire::UserBasicGetResponse>(text);
}

} // namespace configSync
} // namespace protobuf
