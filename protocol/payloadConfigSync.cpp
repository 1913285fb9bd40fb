/*
 * Builds the requests for account synchronisation, profile changes and group changes, and reads
 * the answers. Builders fill one wire message and encode it as Base64 text; the small setter
 * helpers keep that common part in one place. The large synchronisation answer has its own reader:
 * the SyncAnswer constructor splits the payload into ordinary fields, parsed at once, and the
 * friends section, remembered only as byte ranges. The friend visitors later walk those ranges and
 * parse entry by entry, either directly or through a reader thread that passes chunks to the
 * caller. The ranges are offsets into m_payload, so those bytes must stay unchanged for as long as
 * the object is used.
 */
#include "protocol/payloadConfigSync.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace protobuf {
namespace configSync {

using detail::utf8;

namespace {

// The setter runs once, before this returns, which is why the callers' lambdas may capture their
// arguments by reference. A field the setter does not touch stays unset in the request.
template <typename Setter>
QByteArray userPublicSet(Setter setter) {
    wire::UserPublicSetRequest request;
    setter(request);
    return base64ByteArrayFrom(&request);
}

// Writes the group's name first, then lets the setter add the property; a setter must leave
// mucroommname alone, since it says which group is changed.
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
    // Tests for the marker, not for zero: with SyncFriends = 0 and the other slots untouched, the
    // request holds just the friends section, with version code 0.
    const auto wanted = [&option](configSyncItem item) {
        return option[item] != SyncOption::NotRequested;
    };
    // mutable_... creates the section as it is called, so it must stay behind the test; otherwise
    // a section nobody asked for would be present in the request.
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
    // Checked before the item is used as an index, because the version array has exactly
    // SyncItemCount slots.
    if (int(item) < 0 || int(item) >= SyncItemCount) return QByteArray();
    SyncOption option;
    // The other six slots keep the marker and are left out. A version equal to the marker itself
    // would leave this one out too.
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

// Sets the textual group field, whereas userPublicSetRequestDepartment sets the numeric
// departmentid; neither call fills in the other's field.
QByteArray userPublicSetRequestDepartmentGroup(const QString &group) {
    return userPublicSet([&](wire::UserPublicSetRequest &r) { r.set_group(utf8(group)); });
}

QByteArray audoAddUser(const QString &userName) {
    wire::AddFriendRequest request;
    request.set_username(utf8(userName));
    return base64ByteArrayFrom(&request);
}

// What the interface calls the group's nickname is the subject field on the wire.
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

// Writes only_owner_voice, a different property from the only_audio that groupVoiceOnlyModeSet
// writes.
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
        // Written in both cases, so the list of names and the flag agree: two managers give false
        // and two names, an empty list gives true and none.
        r.set_emptymucroommanagers(managers.isEmpty());
        for (const QString &manager : managers) r.add_mucroommanagers(utf8(manager));
    });
}

// Parses all friend entries in one go and takes Base64 text; SyncAnswer takes the decoded bytes
// instead and leaves the entries unparsed.
wire::AllSyncResponse syncResponseFrom(const QByteArray &text) {
    return tolerantFrom<wire::AllSyncResponse>(text);
}

namespace {

using google::protobuf::internal::WireFormatLite;

// Must equal the field's number in the schema. With another value the friends section would be
// parsed with the rest and m_friends would miss it.
constexpr int kFriendsField = 5; // AllSyncResponse.friendsSyncResponse

// Walks the fields of a message's bytes in order: `each(field number, wire type, the bytes
// of the whole field, the bytes of its value when length-delimited)`. False at damage; a
// length-delimited field cut short by the end is passed on with what there is of it.
template <typename Each>
bool walkFields(const uint8_t *data, int size, Each each) {
    google::protobuf::io::CodedInputStream in(data, size);
    // Lifts the stream's own limit on total bytes, so that size alone does not end the walk
    // through a large answer.
    in.SetTotalBytesLimit(INT_MAX);
    for (;;) {
        const int start = in.CurrentPosition();
        const uint32_t tag = in.ReadTag();
        // ReadTag gives 0 at the end of the bytes but also for a tag it cannot read; stopping
        // short of size means damage.
        if (tag == 0) return in.CurrentPosition() == size;
        const int field = int(WireFormatLite::GetTagFieldNumber(tag));
        const auto type = WireFormatLite::GetTagWireType(tag);
        // Stays at -1 and 0 for other wire types, so a callback must check the type before it uses
        // the value's range.
        int valueStart = -1, valueSize = 0;
        if (type == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            uint32_t length = 0;
            if (!in.ReadVarint32(&length)) return false;
            // Compared as unsigned, so a length above INT_MAX counts as too long instead of
            // turning negative. With size 100, position 10 and length 200, only 90 bytes remain:
            // they are passed on and the walk ends. Past this test the length fits an int.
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
        // The whole field includes its tag and length, so a callback can append the bytes as they
        // are to build another valid message.
        each(field, type, start, in.CurrentPosition() - start, valueStart, valueSize);
    }
}

} // namespace

// Splits the payload in one walk. The walk's result is not checked, here or in the visitors:
// fields reported before the damage are kept.
SyncAnswer::SyncAnswer(const QByteArray &payload) : m_payload(payload) {
    const auto *data = reinterpret_cast<const uint8_t *>(m_payload.constData());
    // Every field but the friends section is parsed as it stands; the friends section is
    // only marked (a message field given more than once is the merge of its occurrences).
    std::string rest;
    walkFields(data, m_payload.size(),
               [&](int field, WireFormatLite::WireType type, int start, int size, int value,
                   int valueSize) {
                   // A field with this number but another wire type is not a section to walk, so
                   // it goes to the ordinary parse with the others.
                   if (field == kFriendsField &&
                       type == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
                       m_friends.append({value, valueSize});
                   } else {
                       rest.append(m_payload.constData() + start, size_t(size));
                   }
               });
    // The partial parse accepts missing required fields, and its result is ignored for the same
    // tolerance.
    m_response.ParsePartialFromString(rest);
    // Returning here keeps the friends section absent in the response; the mutable call below
    // would make it present even with nothing to put in it.
    if (m_friends.isEmpty()) return;
    // Its own fields but the entries: the version, and what a reader does not know.
    std::string own;
    for (const QPair<int, int> &range : qAsConst(m_friends)) {
        // Positions inside the walk count from the section's start, so range.first is added to get
        // back to the payload: a section at 120 with a field at 6 means byte 126.
        walkFields(data + range.first, range.second,
                   [&](int field, WireFormatLite::WireType, int start, int size, int, int) {
                       // Fields 2, 3 and 4 are the added, changed and removed friends, which are
                       // read on demand. The rest of each occurrence is joined, and parsing the
                       // joined bytes merges them: versions 7 and then 9 give 9.
                       if (field < 2 || field > 4)
                           own.append(m_payload.constData() + range.first + start, size_t(size));
                   });
    }
    m_response.mutable_friendssyncresponse()->ParsePartialFromString(own);
}

// Holds one parsed entry at a time; the reference given to the callback ends with that call. A
// damaged entry is still handed over with whatever could be parsed, and repeated entries are not
// merged.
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

namespace {

// Entries of the friends section read ahead of their use, a chunk at a time: a first sign-in's
// ten thousand friends, each with a key bundle of about 9 KB to parse, encode and digest.
constexpr int kFriendsAChunk = 128;
// Chunks read and not yet used at most: the memory the reading ahead holds.
constexpr int kChunksAhead = 4;

using FriendChunk = std::vector<std::unique_ptr<SyncAnswer::FriendEntry>>;

} // namespace

// The calling thread and one reader share the ready and spent queues under one mutex. Chunks go to
// the caller through ready, and come back through spent to be freed by the reader. Order is kept
// because one thread fills the queue at the back and the other empties it at the front.
void SyncAnswer::forEachFriendAhead(int field,
                                    const std::function<QByteArray(const QByteArray &)> &digest,
                                    const std::function<void(const FriendEntry &)> &each) const {
    const auto *data = reinterpret_cast<const uint8_t *>(m_payload.constData());
    // Holds only offsets and sizes, gathered before the thread starts; afterwards both threads
    // merely read it, so it needs no lock.
    std::vector<QPair<int, int>> entries;
    for (const QPair<int, int> &range : m_friends) {
        walkFields(
            data + range.first, range.second,
            [&](int number, WireFormatLite::WireType type, int, int, int value, int valueSize) {
                if (number != field || type != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) return;
                entries.push_back({range.first + value, valueSize});
            });
    }
    // Prepares the half-open range from at to end. It normally runs on the reader thread, without
    // the lock, so it may touch only the payload, the entries and digest.
    const auto read = [&](size_t at, size_t end) {
        FriendChunk chunk;
        chunk.reserve(end - at);
        for (; at < end; ++at) {
            auto prepared = std::make_unique<FriendEntry>();
            prepared->entry.ParsePartialFromArray(data + entries[at].first, entries[at].second);
            // Without a bundle, digest is not called and both the text and the digest stay empty.
            if (prepared->entry.has_publickeybundle()) {
                prepared->bundleText = base64ByteArrayFrom(&prepared->entry.publickeybundle());
                prepared->bundleDigest = digest(prepared->bundleText);
            }
            chunk.push_back(std::move(prepared));
        }
        return chunk;
    };
    // Needed before the thread starts: with no entries no chunk would ever be pushed, and the loop
    // below would wait forever.
    if (entries.empty()) return;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<FriendChunk> ready;
    std::vector<FriendChunk> spent;
    bool readAll = false, usedAll = false;
    const auto reader = [&] {
        size_t at = 0;
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            std::vector<FriendChunk> freed;
            // Takes the used chunks under the lock, but they are destroyed only after the unlock,
            // so freeing many entries does not hold up the caller.
            freed.swap(spent);
            // Only this thread adds to ready, so the count cannot grow while a chunk is being
            // read, and at most kChunksAhead chunks, 512 entries, ever stand there.
            const bool room = at < entries.size() && int(ready.size()) < kChunksAhead;
            if (freed.empty() && !room) {
                // Reached only with nothing left to free, so the last chunk is also released here
                // before the thread ends.
                if (usedAll) return;
                // Needs no predicate: after any wake-up the loop looks at the whole state again
                // under the lock.
                changed.wait(lock);
                continue;
            }
            lock.unlock();
            freed.clear();
            FriendChunk chunk;
            // The last chunk may be shorter: 300 entries are read as 0 to 128, 128 to 256 and 256
            // to 300.
            const size_t end = std::min(entries.size(), at + size_t(kFriendsAChunk));
            if (room) chunk = read(at, end);
            lock.lock();
            // This round only freed chunks, so there is nothing to push and at must not move.
            if (!room) continue;
            at = end;
            ready.push_back(std::move(chunk));
            // Set under the same lock as the push, so a caller who takes the last chunk also
            // learns that none follows.
            readAll = at == entries.size();
            changed.notify_all();
        }
    };
    std::future<void> ahead;
    try {
        // The launch policy must be explicit: a deferred task would start only at get(), while the
        // loop below waits for chunks before it gets there.
        ahead = std::async(std::launch::async, reader);
    } catch (const std::system_error &) {
        // No thread to be had: each entry is read as it is used.
        for (size_t at = 0; at < entries.size(); ++at)
            for (const auto &prepared : read(at, at + 1)) each(*prepared);
        return;
    }
    for (bool more = true; more;) {
        FriendChunk chunk;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A chunk is sure to come: the entries are not empty, and the loop goes on only while
            // more are unread or queued.
            changed.wait(lock, [&] { return !ready.empty(); });
            chunk = std::move(ready.front());
            ready.pop_front();
            more = !(readAll && ready.empty());
            // Taking a chunk made room in the queue, so a waiting reader can go on while this one
            // is being used.
            changed.notify_all();
        }
        // Runs without the lock, so a slow callback does not stop the reading ahead. The entry is
        // valid only during the call.
        for (const auto &prepared : chunk) each(*prepared);
        std::lock_guard<std::mutex> lock(mutex);
        // The chunk and the end mark are set under one lock, so the reader cannot see usedAll
        // without also finding the last chunk to free.
        spent.push_back(std::move(chunk));
        usedAll = !more;
        changed.notify_all();
    }
    // Waits for the reader to finish, since it uses this function's locals by reference.
    ahead.get();
}

QStringList SyncAnswer::removedFriends() const {
    QStringList names;
    const auto *data = reinterpret_cast<const uint8_t *>(m_payload.constData());
    for (const QPair<int, int> &range : m_friends) {
        walkFields(
            data + range.first, range.second,
            [&](int number, WireFormatLite::WireType type, int, int, int value, int valueSize) {
                // Field 4 holds plain names instead of entries, so the value's bytes are decoded
                // directly as UTF-8.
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

// From here on the parsers are strict, while the two profile parsers above are tolerant; swapping
// the helper changes what a caller gets from a damaged text.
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
