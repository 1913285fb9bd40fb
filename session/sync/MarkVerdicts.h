#pragma once

// The attention marks of received group messages as they were judged at their places in this
// session (keepAttentionMark, session/message/ControlSenders.h), so that a role or switch change
// noted later judges them again: a page pulled after the message's page, or a change that comes
// later in the message's own page, may date the message otherwise than what was known when it
// was judged. A mark that stands only now is put back on the stored message, one that stands no
// more is taken off it (one log line each); a message whose mark changed since by other means
// (a manager's mark or its removal) is left as it is. Kept per account and group in memory, the
// newest judged of a group; any thread, with a lock of its own taken before the role history's
// and the registries'.

#include <QString>
#include <QVector>

namespace Xmpp {

struct RoleReach;

namespace MarkVerdicts {

// Notes the verdict of the mark of the group's message (its registry key, its sender and its
// place) that it was just given: true when it is the first for the message at that place with
// that verdict, so that a refusal given again on another road is not logged again.
bool note(const QString &group, const QString &key, const QString &sender, qint64 place,
          bool stands);
// Judges again the group's noted marks that the changes reach, by the group as the registry
// holds it now, and corrects the stored messages whose verdict changed.
void judgeAgain(const QString &group, const QVector<RoleReach> &reach);
// Forgets every verdict: at the end of a session.
void forget();

} // namespace MarkVerdicts

} // namespace Xmpp
