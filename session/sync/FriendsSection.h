#pragma once

// The friends section of an account-data answer applied entry by entry as each is read from
// the answer's bytes (XmppManager::onFriendsInfoSync for a section read whole).

namespace protobuf {
namespace configSync {
class SyncAnswer;
} // namespace configSync
} // namespace protobuf

namespace Xmpp {

class XmppManager;

// What onFriendsInfoSync does with the answer's friends section, in its order: the added
// friends, the changed ones, the removed ones.
void applyFriendsSection(XmppManager *manager, const protobuf::configSync::SyncAnswer &answer);

} // namespace Xmpp
