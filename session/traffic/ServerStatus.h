#pragma once

// The server's state of a stored message (its MessageStatus), as a message pull, the status
// query and the loader of older history hand it over, and which states mean the message is
// gone for good.

namespace Xmpp {

class Message;

namespace ServerStatus {
enum : int {
    Sended = 0,
    Received = 1,
    Readed = 2,
    SomeReaded = 3,
    AllReaded = 4,
    Destroyed = 5,
    SomeDestroyed = 6,
    AllDestroyed = 7,
    Deleted = 8,
    Confirmed = 9,
};
} // namespace ServerStatus

// Whether a message the server lists in that state was burnt after reading (by its reader,
// or in a group by every other member) or destroyed remotely: a pull must not bring it back
// into its chat. A burn state takes only a message that burns after reading, as a burn
// receipt does; a deleted one goes whatever it is.
[[nodiscard]] bool serverStatusRemoves(int status, const Message &message);

} // namespace Xmpp
