#include "session/sync/MarkVerdicts.h"

#include "core/logs.h"
#include "core/threadhandoff.h"
#include "core/types.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/ControlSenders.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/sync/GroupRoleHistory.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace Xmpp {
namespace MarkVerdicts {

namespace {

// The marked messages of a group a person scrolls through in a session are few; a group that
// somehow gathered more keeps the newest judged.
constexpr int kKeptMarks = 500;

struct Verdict {
    QString key;
    MarkOrigin origin;
    bool stands = false;
    bool pending = false;
};

QMutex &verdictLock() {
    static QMutex lock;
    return lock;
}

// Account and group -> the group's verdicts, oldest judged first.
QHash<QString, QVector<Verdict>> &heldVerdicts() {
    static QHash<QString, QVector<Verdict>> held;
    return held;
}

QString heldKey(const QString &group) { return selfName() + QLatin1Char('_') + group; }

// The asks of a group's pages below the reach for its waiting marks: one at a time, however
// many marks wait (each would otherwise ask the same page and retry it), and a bounded number
// of pages a round. Beside the verdicts, under their lock.
struct Asking {
    bool armed = false;
    quint64 armedAt = 0; // getms()
    int pages = 0;       // asked in this round
};
// An ask whose page never came back (its request failed or timed out) frees the group after
// this long, so that later marks are not left waiting for it.
constexpr quint64 kAskLostMs = 5 * 60 * 1000;

QHash<QString, Asking> &heldAsks() {
    static QHash<QString, Asking> held;
    return held;
}

// The ask out is over: its page was read, or it gave up; `roundOver` also ends the round.
void disarm(const QString &group, bool roundOver) {
    QMutexLocker lock(&verdictLock());
    const auto it = heldAsks().find(heldKey(group));
    if (it == heldAsks().end()) return;
    it->armed = false;
    if (roundOver) heldAsks().erase(it);
}

// The group's verdicts that `pick` takes, copied out under the lock.
template <typename Pick>
QVector<Verdict> picked(const QString &group, Pick pick) {
    QVector<Verdict> out;
    QMutexLocker lock(&verdictLock());
    const auto it = heldVerdicts().constFind(heldKey(group));
    if (it == heldVerdicts().constEnd()) return out;
    for (const Verdict &verdict : *it)
        if (pick(verdict)) out << verdict;
    return out;
}

const Group *heldGroup(const QString &group) {
    Peers *peers = peerData();
    return peers && !group.isEmpty() ? peers->group(group) : nullptr;
}

// The member whose role decides the mark: the one who made it.
QString decidingMember(const MarkOrigin &origin) {
    return origin.marker.isEmpty() ? origin.sender : origin.marker;
}

// Whether a mark of the group waits for the record to reach below `from`.
bool waitsBelow(const QString &group, qint64 from) {
    return !picked(group, [from](const Verdict &v) {
                return v.pending && decidingPlace(v.origin) < from;
            }).isEmpty();
}

} // namespace

namespace {

// Puts the marks whose verdict changed right on the stored messages, and tells the views.
void correct(const QString &group, const Group &held, const QVector<Verdict> &reached) {
    Messages *messages = messageData();
    if (!messages) return;
    QStringList corrected; // their own copies, for the other thread
    for (const Verdict &verdict : qAsConst(reached)) {
        const bool stands = markStands(held, verdict.origin);
        if (stands == verdict.stands) {
            if (verdict.pending) {
                QMutexLocker lock(&verdictLock());
                for (Verdict &kept : heldVerdicts()[heldKey(group)])
                    if (kept.key == verdict.key) kept.pending = false;
            }
            if (!stands && verdict.pending)
                LOG_W(QStringLiteral("recv msg %1: its attention mark refused, from a member who "
                                     "may not pin in %2 at its place")
                          .arg(verdict.key, group));
            continue;
        }
        // Only a stored message that still shows what its judging left of it: one not stored
        // yet is judged again by the next change, and a mark given or taken since by other
        // means is not this verdict's to change.
        const Message *stored = messages->message(verdict.key);
        if (!stored || stored->with() != group || stored->src() != verdict.origin.sender ||
            stored->seqNo() != verdict.origin.place || stored->attention() != verdict.stands)
            continue;
        if (stands) {
            LOG_I(QStringLiteral("recv msg %1: its attention mark stands at its place in %2, as a "
                                 "change noted since dates it")
                      .arg(verdict.key, group));
            messages->addToAttention(verdict.key);
        } else {
            LOG_W(QStringLiteral("recv msg %1: its attention mark refused, from a member who may "
                                 "not pin in %2 at its place, as a change noted since dates it")
                      .arg(verdict.key, group));
            messages->removeFromAttention(verdict.key);
        }
        corrected << QString(verdict.key.constData(), verdict.key.size());
        QMutexLocker lock(&verdictLock());
        for (Verdict &kept : heldVerdicts()[heldKey(group)])
            if (kept.key == verdict.key && kept.origin.place == verdict.origin.place) {
                kept.stands = stands;
                kept.pending = false;
            }
    }
    // The pinned bar holds a message only while it concerns the user; the open chat, its
    // attention page and its row, as the pinned bar, read the marks again.
    XmppManager *m = manager();
    if (!m || corrected.isEmpty()) return;
    const QString name(group.constData(), group.size()); // its own copy for the other thread
    QMetaObject::invokeMethod(
        m,
        [m, name, corrected] {
            for (const QString &key : corrected) {
                GroupTopManager::shareInstance()->onAttentionJudgedAgain(name, key);
                emit m->msgAttentionChanged(name, key);
            }
            emit m->receiveAttentionMsg(name);
        },
        Qt::QueuedConnection);
}

// Asks the page of the group's history below `start` for the marks that wait (on the manager's
// thread). The older-history road takes one pull of a chat at a time, and none before the
// sign-in is done: a page it does not take now is asked again a moment later, while marks
// still wait below the reach, a bounded number of times.
void askBelow(XmppManager *m, const QString &group, int start, int attempt) {
    constexpr int kPage = 20;
    constexpr int kAttempts = 30;
    constexpr int kAgainMs = 1000;
    if (m->fetchSessionOldHistoryMsg(group, start, kPage)) return;
    if (attempt >= kAttempts) {
        LOG_W(QStringLiteral("the marks of %1 waiting below %2: the page below was not taken")
                  .arg(group)
                  .arg(start));
        disarm(group, true);
        return;
    }
    QTimer::singleShot(kAgainMs, m, [m, group, attempt] {
        const qint64 from = GroupRoleHistory::readFrom(group);
        if (from == GroupRoleHistory::kReachesNothing || !waitsBelow(group, from)) {
            disarm(group, true);
            return;
        }
        askBelow(m, group, int(qMin<qint64>(from, INT_MAX)), attempt + 1);
    });
}

} // namespace

qint64 decidingPlace(const MarkOrigin &origin) {
    // The service names the newest entry of the session as the mark was made: the mark came
    // after it, and after the change that entry may be. The sender marking their own message
    // later with the marking request is named too, and judged there as anyone else.
    if (!origin.marker.isEmpty() && origin.markPlace > 0 && origin.markPlace < INT64_MAX)
        return origin.markPlace + 1;
    return origin.place;
}

bool markStands(const Group &group, const MarkOrigin &origin) {
    return memberMayPin(group, decidingMember(origin), origin.sender, decidingPlace(origin));
}

bool note(const QString &group, const QString &key, const MarkOrigin &origin, bool stands,
          bool pending) {
    if (group.isEmpty() || key.isEmpty() || origin.place <= 0) return true;
    QMutexLocker lock(&verdictLock());
    QVector<Verdict> &verdicts = heldVerdicts()[heldKey(group)];
    for (Verdict &verdict : verdicts) {
        if (verdict.key != key) continue;
        const bool same = verdict.origin.place == origin.place &&
                          verdict.origin.sender == origin.sender &&
                          verdict.origin.marker == origin.marker && verdict.stands == stands &&
                          verdict.pending == pending;
        verdict.origin = origin;
        verdict.stands = stands;
        verdict.pending = pending;
        return !same;
    }
    if (verdicts.size() >= kKeptMarks) verdicts.removeFirst();
    verdicts << Verdict{key, origin, stands, pending};
    return true;
}

void judgeAgain(const QString &group, const QVector<RoleReach> &reach) {
    const Group *held = heldGroup(group);
    if (!held || reach.isEmpty()) return;
    correct(group, *held, picked(group, [&](const Verdict &verdict) {
                return !verdict.pending &&
                       std::any_of(reach.cbegin(), reach.cend(), [&](const RoleReach &r) {
                           return r.reachesMark(decidingPlace(verdict.origin),
                                                decidingMember(verdict.origin));
                       });
            }));
}

bool judgePending(const QString &group) {
    const Group *held = heldGroup(group);
    if (!held) return false;
    const qint64 from = GroupRoleHistory::readFrom(group);
    correct(group, *held, picked(group, [from](const Verdict &verdict) {
                return verdict.pending && decidingPlace(verdict.origin) >= from;
            }));
    if (from == GroupRoleHistory::kReachesNothing || !waitsBelow(group, from)) {
        disarm(group, true);
        return false;
    }
    // The page below the reach, as scrolling back would ask it: its pushes extend the record.
    XmppManager *m = manager();
    if (!m) return true;
    bool ask = false;
    {
        QMutexLocker lock(&verdictLock());
        Asking &asking = heldAsks()[heldKey(group)];
        const quint64 now = getms();
        // The ask out reads the page, and judges again once it is read.
        if (asking.armed && now - asking.armedAt < kAskLostMs) return true;
        ask = asking.pages < kPagesPerRound;
        asking.armed = ask;
        asking.armedAt = now;
        if (ask) ++asking.pages;
    }
    if (!ask) {
        LOG_W(QStringLiteral("the marks of %1 waiting below %2: judged as the record stands, "
                             "after %3 pages asked")
                  .arg(group)
                  .arg(from)
                  .arg(kPagesPerRound));
        endPending(group);
        return false;
    }
    const QString name(group.constData(), group.size());
    const int start = int(qMin<qint64>(from, INT_MAX));
    LOG_I(QStringLiteral("the marks of %1 waiting below %2: the page below asked")
              .arg(name)
              .arg(start));
    QMetaObject::invokeMethod(
        m, ThreadHandOff::queuedCall([m, name, start] { askBelow(m, name, start, 0); }),
        Qt::QueuedConnection);
    return true;
}

void endPending(const QString &group) {
    if (const Group *held = heldGroup(group))
        correct(group, *held,
                picked(group, [](const Verdict &verdict) { return verdict.pending; }));
    disarm(group, true);
}

void pageRead(const QString &group, quint64 lowest, quint64 highest) {
    if (group.isEmpty()) return;
    if (lowest == 0) {
        if (GroupRoleHistory::readFrom(group) != GroupRoleHistory::kReachesNothing)
            endPending(group);
        return;
    }
    const auto clamp = [](quint64 v) { return qint64(qMin<quint64>(v, quint64(INT64_MAX))); };
    // Only a page that extends the reach asks for the next: one that does not (the same page
    // again, a page elsewhere) asks nothing, and the pages the round asked still count.
    disarm(group, false);
    if (!GroupRoleHistory::historyRead(group, clamp(lowest), clamp(highest))) return;
    if (lowest <= 1) endPending(group);
    else (void)judgePending(group);
}

void forget() {
    QMutexLocker lock(&verdictLock());
    heldVerdicts().clear();
    heldAsks().clear();
}

} // namespace MarkVerdicts
} // namespace Xmpp
