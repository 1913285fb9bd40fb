#pragma once

// How often the same missing messages of a chat are asked for. A gap in a chat's sequence
// numbers is filled by a pull; a gap that the server's answer does not fill (a number that
// no message of the chat carries, a message the server no longer has) would be asked for
// again at every message, list or tip that shows it: the same pull goes out a few times,
// spaced out, and is then given up until the next sign-in. Any thread.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace Xmpp {

class MissingPulls {
public:
    // Tries of the same pull, and the least time after each try before the next.
    static constexpr int kTries = 3;
    static constexpr qint64 kSpacingMs[kTries - 1] = {5000, 30000};

    // `spaced` off: the tries need no time between them (a pull the person asks for again,
    // as older history when the chat is scrolled to its top again).
    explicit MissingPulls(bool spaced = true) : m_spaced(spaced) {}

    // Whether the pull of `peer`'s messages from `start` (`length` of them, a negative one
    // counting back) may go out at `nowMs`, counted as a try when it may. A pull is the same
    // as another when it asks for the same messages of the same chat.
    [[nodiscard]] bool mayAsk(const QString &peer, quint64 start, qint64 length, qint64 nowMs);
    // A new sign-in starts afresh.
    void forget();

private:
    struct Tries {
        int count = 0;
        qint64 lastMs = 0;
    };
    // Pulls are asked for on the window's thread and by tips a history pull makes on its own.
    const bool m_spaced;
    QMutex m_mutex;
    QHash<QString, Tries> m_tries;
};

} // namespace Xmpp
