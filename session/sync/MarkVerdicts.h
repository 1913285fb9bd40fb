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

class Group;
struct RoleReach;

namespace MarkVerdicts {

// Who gave a message its mark and where: its sender at the message's place for a mark sent
// with the message itself, or the member the service names (Message::markedBy, the sender
// too when they marked their own message later) at the place of the mark.
struct MarkOrigin {
    QString sender;
    qint64 place = 0;
    QString marker; // empty: the mark sent with the message itself
    qint64 markPlace = 0;
};
// Whether the mark stands in the group by the right of whoever made it, at its place.
bool markStands(const Group &group, const MarkOrigin &origin);
// The place whose roles and switches decide it: just after the mark's when the service names
// who made it (and the newest entry of the session then), else the message's.
qint64 decidingPlace(const MarkOrigin &origin);

// Notes the verdict of the mark of the group's message (its registry key, its sender and its
// place) that it was just given: true when it is the first for the message at that place with
// that verdict, so that a refusal given again on another road is not logged again. A pending
// one waits for the group's record of roles and switches to reach back to its place
// (GroupRoleHistory::readFrom): its mark is off meanwhile, and it is judged once the record
// reaches it (judgePending), when the pages below are pulled for it.
bool note(const QString &group, const QString &key, const MarkOrigin &origin, bool stands,
          bool pending = false);
// The pages of a group's history asked for its waiting marks in one round, at most: past
// them every waiting mark is judged as the record stands (endPending).
constexpr int kPagesPerRound = 30;
// Judges the group's pending marks that the record reaches now, and asks for the page of the
// group's history below the reach while any is left below it (false: none left, or the round
// asked its pages and judged them all). One ask of a group is out at a time, however many
// marks wait: its page read (pageRead) judges again and asks the next. Any thread.
bool judgePending(const QString &group);
// Every pending mark of the group is judged as the record stands: the history holds no more
// below the reach.
void endPending(const QString &group);
// A page of the group's own session from `lowest` to `highest` was read, its pushes noted (0
// and 0: an answer without entries, so nothing is left below it): the record's reach follows
// it and the pending marks it now reaches are judged. Any thread.
void pageRead(const QString &group, quint64 lowest, quint64 highest);
// Judges again the group's noted marks that the changes reach, by the group as the registry
// holds it now, and corrects the stored messages whose verdict changed.
void judgeAgain(const QString &group, const QVector<RoleReach> &reach);
// Forgets every verdict: at the end of a session.
void forget();

} // namespace MarkVerdicts

} // namespace Xmpp
