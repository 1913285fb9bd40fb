#pragma once

// The pages of older history that stored nothing in this sign-in. The chat asks for older
// history from its oldest shown message; a page whose entries were all destroyed, burnt or
// refused leaves that message the oldest, so the chat would ask for the same page again and
// never reach what lies below it. Such a page is remembered with where the next request goes
// instead (below the page's own lowest number), and a later request from the same place
// passes over it, and over every empty page after it, to the first one not asked yet. Any
// thread.

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace Xmpp {

class EmptyOlderPages {
public:
    // The page asked back from `start` stored nothing: a request from there goes on from
    // `next` (0 or less: nothing older is left to ask).
    void storedNothing(const QString &peer, int start, int next);
    // Where a request back from `start` goes: `start` unless a page asked from there stored
    // nothing, else the start after the last of the empty pages that follow one another from
    // there; 0 when they reach the chat's start.
    [[nodiscard]] int startFrom(const QString &peer, int start) const;
    // The pulls of this sign-in left the chat holding nothing numbered (entries refused or
    // destroyed, none served) and found nothing stored from `number` up: older history of a
    // chat that shows nothing numbered goes on below it. Only ever lowered.
    void nothingFrom(const QString &peer, int number);
    // That number; 0 when none is known.
    [[nodiscard]] int nothingFrom(const QString &peer) const;
    // The sign-in's pull of the chat's newest entry stored nothing: the entry's time on the
    // service, kept while the pulls go on below it, for the chat's row should they store
    // nothing either.
    void newestStoredNothing(const QString &peer, quint64 time);
    // That time, forgotten; none when none is kept (never kept, or taken already).
    [[nodiscard]] std::optional<quint64> takeNewestTime(const QString &peer);
    // A new sign-in starts afresh.
    void forget();

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_next;            // by "<peer>#<start>"
    QHash<QString, int> m_nothingFrom;     // by peer
    QHash<QString, quint64> m_newestTimes; // by peer
};

} // namespace Xmpp
