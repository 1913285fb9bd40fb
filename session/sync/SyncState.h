#pragma once

// What the account-data synchronisation keeps between a request and its answer.

#include <QString>

namespace Xmpp {

// The stanza id of the bot information request in flight; empty when none. Only its
// answer carries the bootstrap on, so a later request replaces an earlier one.
extern QString g_fetchAllBotsID;

} // namespace Xmpp
