#pragma once

// Every key text of the two account databases. Texts with %1/%2 are filled with
// QString::arg. The two databases' key sets are disjoint apart from the version record and
// the migration marker, so one read cache serves both (storage/localdb.h).

namespace Local {
namespace DB {
namespace Key {

// Both databases.
inline constexpr char OrvoDBVersion[] = "orvo:db:version";     // raw application version, plain
inline constexpr char UpgradeSyncFlag[] = "upgrade:sync:flag"; // set while a migration runs

// Account database.
inline constexpr char ContactsKey[] = "contacts";
inline constexpr char GroupsKey[] = "groups";
inline constexpr char ChannelsKey[] = "channels";
inline constexpr char BotsKey[] = "bots";
inline constexpr char UserGenericKey[] = "user:%1:%2";               // user id, property name
inline constexpr char GroupGenericKey[] = "group:%1:%2";             // group id, property name
inline constexpr char ChannelGenericKey[] = "channel:%1:%2";         // channel id, property name
inline constexpr char BotGenericKey[] = "bot:%1:%2";                 // bot id, property name
inline constexpr char PeerSortedKey[] = "peer:sorted";               // pinned-chat order
inline constexpr char SyncVersionKey[] = "sync:version:%1";          // bare JID of the account
inline constexpr char SyncDBVersionKey[] = "sync:db:version:%1";     // bare JID of the account
inline constexpr char GroupLastTopMsgKey[] = "group:lasttop:msg:%1"; // group id
inline constexpr char UserSettingsKey[] = "user:settings:%1";        // bare JID of the account
inline constexpr char LocalFileKeyPrefix[] = "localfilekey::";       // + file identifier
inline constexpr char ChatBackgroundKey[] = "chat:background"; // kept at Log Out (localstorage)

// The person's own choices in the account database that no server keeps (Log Out keeps them
// there): deleting the account's data to synchronise it afresh keeps them.
inline constexpr const char *PersonalChoiceKeys[] = {ChatBackgroundKey, PeerSortedKey};

// Message database.
inline constexpr char MessageGenericKey[] = "message:%1:%2";    // message uid, property name
inline constexpr char MessageSeqnoKey[] = "message:peer:%1:%2"; // peer, seqno -> message uid
inline constexpr char HeldLookKey[] = "held:look:%1"; // peer: the sign-in's look at its newest
inline constexpr char TopicListKey[] = "topic:list:owner:%1"; // owner (account node name)
inline constexpr char TopicGenericKey[] = "topic:%1:%2";      // topic id, property name
inline constexpr char GroupRolesKey[] = "roles:group:%1";     // group id -> its role changes
// (their whole list; the steps since it was written whole under the key + ":0", ":1", ...)
// A message destroyed or burnt in a chat: chat, wire uid -> its sender, its number and the
// place in the ring of records that holds it (DestroyedRecords); the ring's places, and the
// place written next.
inline constexpr char DestroyedUidKey[] = "destroyed:uid:%1:%2";
inline constexpr char DestroyedRingKey[] = "destroyed:ring:%1"; // place -> chat, wire uid
inline constexpr char DestroyedNextKey[] = "destroyed:next";

// Declared by the format, never used.
inline constexpr char GroupMemberLastMessage[] = "group:%1:member:%2:last_message";
inline constexpr char TopicSessionGenericKey[] = "topic:%1:with:%2:%3";
inline constexpr char TopicMsgGenericKey[] = "topic:%1:msg:%2:%3";

} // namespace Key
} // namespace DB
} // namespace Local
