#pragma once

// The process-wide values of the session layer: the own name, the own name before the
// latest authentication, the quitting flag and the customer-service account, with the rule
// that turns a server session id into a peer name. They live for the whole process, before
// and after any login.
//
// Written on the user-interface thread (the names at authentication, the customer-service
// name by synchronisation, the flag when the main window exits) and readable from any
// thread.

#include <QString>

namespace Xmpp {

// The quitting flag: once set it stays set, and persistent objects stop loading.
void quit();
bool isQuiting();

// The own name: the node part of the own JID while logged in; empty otherwise.
QString selfName();
void setSelf(const QString &name);

// The own name as it was just before the latest authentication; empty means the next
// authentication is the first login of this run.
QString lastSelfName();
void setLastSelf(const QString &name);

// Logs that the login token was refused (the server answered 401).
void invalidLoginToken();

// The customer-service (assistant) account name received by synchronisation. The flag is
// accepted for the callers and changes nothing.
void setCustomerServer(const QString &name, bool notify = false);
// The synchronised name, or the built-in "customerservice" when none was received.
QString customerServer();
// True only for the built-in name "customerservice" (exact, case-sensitive); the
// synchronised name plays no part.
bool isCustomerServerNumber(const QString &name);

// The peer of a server session id: "u1_u2" -> "u2" (the customer-service account's
// built-in name -> customerServer()); "u1_u7_3" -> "u7_3" (a group); any other number of
// "_"-separated parts (empty parts count) -> an empty name.
QString sessionIDToName(const QString &sessionId);

} // namespace Xmpp
