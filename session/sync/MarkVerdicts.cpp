#include "session/sync/MarkVerdicts.h"

#include "core/logs.h"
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

#include <algorithm>

namespace Xmpp {
namespace MarkVerdicts {

namespace {

// The marked messages of a group a person scrolls through in a session are few; a group that
// somehow gathered more keeps the newest judged.
constexpr int kKeptMarks = 500;

struct Verdict {
    QString key;
    QString sender;
    qint64 place = 0;
    bool stands = false;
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

} // namespace

bool note(const QString &group, const QString &key, const QString &sender, qint64 place,
          bool stands) {
    if (group.isEmpty() || key.isEmpty() || place <= 0) return true;
    QMutexLocker lock(&verdictLock());
    QVector<Verdict> &verdicts = heldVerdicts()[heldKey(group)];
    for (Verdict &verdict : verdicts) {
        if (verdict.key != key) continue;
        const bool same =
            verdict.place == place && verdict.sender == sender && verdict.stands == stands;
        verdict.sender = sender;
        verdict.place = place;
        verdict.stands = stands;
        return !same;
    }
    if (verdicts.size() >= kKeptMarks) verdicts.removeFirst();
    verdicts << Verdict{key, sender, place, stands};
    return true;
}

void judgeAgain(const QString &group, const QVector<RoleReach> &reach) {
    if (group.isEmpty() || reach.isEmpty()) return;
    Peers *peers = peerData();
    Messages *messages = messageData();
    const Group *held = peers ? peers->group(group) : nullptr;
    if (!held || !messages) return;
    QVector<Verdict> reached;
    {
        QMutexLocker lock(&verdictLock());
        const auto it = heldVerdicts().constFind(heldKey(group));
        if (it == heldVerdicts().constEnd()) return;
        for (const Verdict &verdict : *it)
            if (std::any_of(reach.cbegin(), reach.cend(), [&](const RoleReach &r) {
                    return r.reachesMark(verdict.place, verdict.sender);
                }))
                reached << verdict;
    }
    QStringList corrected; // their own copies, for the other thread
    for (const Verdict &verdict : qAsConst(reached)) {
        const bool stands = memberMayPin(*held, verdict.sender, verdict.sender, verdict.place);
        if (stands == verdict.stands) continue;
        // Only a stored message that still shows what its judging left of it: one not stored
        // yet is judged again by the next change, and a mark given or taken since by other
        // means is not this verdict's to change.
        const Message *stored = messages->message(verdict.key);
        if (!stored || stored->with() != group || stored->src() != verdict.sender ||
            stored->seqNo() != verdict.place || stored->attention() != verdict.stands)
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
            if (kept.key == verdict.key && kept.place == verdict.place) kept.stands = stands;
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

void forget() {
    QMutexLocker lock(&verdictLock());
    heldVerdicts().clear();
}

} // namespace MarkVerdicts
} // namespace Xmpp
