#pragma once

#include <QString>

namespace Xmpp {

// A new random UUID as 36 lower-case characters without braces: the client-side unique
// id of requests, tracked presences and receipts written without an id of their own.
QString uniqueStanzaId();

} // namespace Xmpp
