#pragma once

// The account's record of the messages destroyed or burnt in its chats, kept in its message
// database so that it outlives a restart and a sign-in: by chat and wire uid, the sender the
// message was kept under and its number, never its text. At most kDestroyedRecordsKept
// records: the oldest is written over (a ring of places), so that the record stays small
// whatever the account destroys. A message of such a uid arriving later is judged against it
// (Messages::destroyedFor).

#include <QString>

#include <optional>

namespace Xmpp {

constexpr int kDestroyedRecordsKept = 4096;

struct DestroyedRecord {
    QString sender;
    int seqNo = 0; // 0: none known
};

namespace DestroyedRecords {

// Keeps the record of the chat's message of `uid` (with a sender: a record that names none
// tells nothing to hold a later message to). False, logged, when the database did not take it.
bool keep(const QString &chat, const QString &uid, const QString &sender, int seqNo);
// The record kept of the chat's message of `uid`, if any.
std::optional<DestroyedRecord> find(const QString &chat, const QString &uid);

} // namespace DestroyedRecords

} // namespace Xmpp
