#pragma once

// Payloads of the account data: the version-coded synchronisation request, own-profile
// and group property changes, the friend add request, and the parsers of their replies
// and pushes.

#include "protocol/protobufLayer.h"
#include "protocol/wire/configSync.pb.h"
#include "protocol/wire/peers.pb.h"

#include <QPair>
#include <QStringList>
#include <QVector>

#include <functional>

namespace protobuf {
namespace configSync {

// A sync section; also the slot index in SyncOption. Values outside 0..6 are refused by
// singleSyncRequestWithVersion.
enum configSyncItem : int {
    SyncMyPublic = 0,   // own public profile
    SyncMyPrivate = 1,  // own private settings
    SyncOrvoPondra = 2, // assistant account
    SyncFriends = 3,
    SyncMucRooms = 4, // groups
    SyncChannels = 5,
    SyncGlobalParams = 6,
};
constexpr int SyncItemCount = 7;

// One version slot per section. The marker (all 64 bits set) means "not requested";
// any other value, 0 included, is sent as the version applied last.
struct SyncOption {
    static constexpr quint64 NotRequested = ~quint64(0);
    quint64 version[SyncItemCount] = {NotRequested, NotRequested, NotRequested, NotRequested,
                                      NotRequested, NotRequested, NotRequested};
    quint64 &operator[](configSyncItem item) { return version[item]; }
    quint64 operator[](configSyncItem item) const { return version[item]; }
};

// AllSyncRequest carrying every slot that holds a version; empty text when none does.
QByteArray syncRequestWithVersion(SyncOption option);
// The request for one section; empty text for an item outside 0..6.
QByteArray singleSyncRequestWithVersion(quint64 version, configSyncItem item);

// Own-profile changes: a UserPublicSetRequest with exactly the named field(s).
QByteArray userPublicSetNickname(const QString &nickname);
// The full-size URL comes first, the thumbnail second.
QByteArray userPublicSetAvatar(const QString &originalUrl, const QString &thumbUrl);
QByteArray userPublicSetShowNumber(bool show);
QByteArray userPublicSetDuty(const QString &duty);
QByteArray userPublicSetLabel(const QString &labelJson);
QByteArray userPublicSetScreenshotPunish(bool on);
QByteArray userPublicSetOrvoID(const QString &publicId);
QByteArray userPublicSetRequestDepartment(quint64 departmentId);
QByteArray userPublicSetRequestDepartmentGroup(const QString &group);

// AddFriendRequest{username}.
QByteArray audoAddUser(const QString &userName);

// Group property changes: MucRoomSetPropertiesRequest{mucroommname, one property}.
QByteArray groupNicknameSet(const QString &group, const QString &subject);
QByteArray groupOrvoIDSet(const QString &group, const QString &publicId);
QByteArray groupScreenshotPunishSet(const QString &group, bool on);
QByteArray groupMemberSendTopMessageSet(const QString &group, bool on);
QByteArray groupVoiceOnlyModeSet(const QString &group, bool on);
QByteArray groupMembersMutedModeSet(const QString &group, bool on);
QByteArray groupAutoRequestAgree(const QString &group, bool on);
QByteArray groupMemberHide(const QString &group, bool on);
QByteArray groupOrvoIdSearchable(const QString &group, bool on);
QByteArray groupPublicSwitch(const QString &group, bool on);
// The avatar is written also when empty (present and empty).
QByteArray groupAvatar(const QString &group, const QString &avatarUrl);
QByteArray groupRemoteDestroyAllowed(const QString &group, bool on);
// An empty list: emptyMucroomManagers = true and no names; otherwise false and the
// names in order.
QByteArray groupManager(const QString &group, const QStringList &managers);

// Parsers.
wire::AllSyncResponse syncResponseFrom(const QByteArray &text); // tolerant
// An account-data answer read from its payload's bytes (out of Base64) with the entries of
// its friends section left in those bytes, each parsed only when it is visited: an
// organisation's ten thousand friends, each with a key bundle, are tens of megabytes more
// once parsed. Read as tolerantly as syncResponseFromPayload: what a damaged payload holds
// before the damage is kept.
class SyncAnswer {
public:
    explicit SyncAnswer(const QByteArray &payload);
    // Every section; the friends section (when present) holds its version but no entries.
    const wire::AllSyncResponse &response() const { return m_response; }
    // The entries of the friends section's added (2) or changed (3) friends, in order.
    void forEachFriend(int field,
                       const std::function<void(const wire::UserPublicSyncResponse &)> &each) const;
    // An entry of the friends section read ahead: the entry, its key bundle as the Base64
    // text of the bundle's bytes (base64ByteArrayFrom; empty without a bundle) and what the
    // caller's `digest` made of that text.
    struct FriendEntry {
        wire::UserPublicSyncResponse entry;
        QByteArray bundleText;
        QByteArray bundleDigest;
    };
    // The same entries as forEachFriend, each parsed, its bundle encoded and `digest` run on
    // that text on a thread of its own a few hundred entries ahead, then handed to `each` on
    // the calling thread in order; the entries are freed on that thread too. `digest` sees
    // only the text it is given. Where no thread can be had, all of it runs here.
    void forEachFriendAhead(int field, const std::function<QByteArray(const QByteArray &)> &digest,
                            const std::function<void(const FriendEntry &)> &each) const;
    // The names of the friends section's removed friends, in order.
    QStringList removedFriends() const;

private:
    QByteArray m_payload;
    wire::AllSyncResponse m_response;
    // Where the friends section stands in the payload (each occurrence, in order).
    QVector<QPair<int, int>> m_friends;
};
wire::UserPublicPresenceMessage userPublicPresenceFrom(const QByteArray &text); // tolerant
wire::UserPrivateSyncResponse userPrivateResponseFrom(const QByteArray &text);  // tolerant
wire::MucRoomUpdatePresenceMessage
mucRoomUpdatePresenceMessageFrom(const QByteArray &text);                      // strict
wire::SubscribedMessage subscribedMessageFrom(const QByteArray &text);         // strict
wire::UserPublicSetResponse userPublicSetResponseFrom(const QByteArray &text); // strict
wire::MucRoomSetPropertiesResponse
mucroomSetPropertiesResponseFrom(const QByteArray &text);                           // strict
wire::MucroomBasicGetResponse mucroomBasicInfoResponseFrom(const QByteArray &text); // strict
wire::UserBasicGetResponse userBasicInfoResponseFrom(const QByteArray &text);       // strict

} // namespace configSync
} // namespace protobuf
