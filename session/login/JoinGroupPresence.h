#pragma once

#include "xmpp/JxPresence.h"

namespace Xmpp {

// The presence that joins a group room: available, addressed to "<room>/<nickname>",
// carrying the multi-user-chat element whose history child asks for what was said since
// the given time.
class JoinGroupPresence : public JxPresence {
public:
    JoinGroupPresence(const QString &roomJid, const QString &nickname, const QString &since);
};

} // namespace Xmpp
