#include "protocol/payloadConfigSync.h"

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
