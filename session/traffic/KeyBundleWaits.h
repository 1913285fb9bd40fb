#pragma once

// Session work held back until a peer's key bundle is known, and the table that keeps it
// by session id. The table owns what is queued; take() hands a session's whole list to the
// caller, which frees it whether it ran the work or not. The mutex guards the table only:
// the work runs after it is taken out, so running work may queue again.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

namespace Xmpp {

struct QueryKeyBundleInfo {
    enum Kind : int { None = 0, FetchOldHistory = 1, RequestChatMsg = 2 };

    explicit QueryKeyBundleInfo(const QString &session) : sessionId(session) {}

    int kind = None;
    QString sessionId; // own name, "_", peer name
    // A pull's 64-bit numbers wait cut to 32 bits and are widened again with their sign.
    qint32 start = 0;
    qint32 count = 0; // negative counts back from start
};

class KeyBundleWaits {
public:
    KeyBundleWaits() = default;
    ~KeyBundleWaits();
    KeyBundleWaits(const KeyBundleWaits &) = delete;
    KeyBundleWaits &operator=(const KeyBundleWaits &) = delete;

    // Appends to the session's list; a null entry is ignored.
    void insert(QueryKeyBundleInfo *entry);
    // Removes and returns the session's list (empty when none).
    QList<QueryKeyBundleInfo *> take(const QString &sessionId);

private:
    QMutex m_infoMutex;
    QMap<QString, QList<QueryKeyBundleInfo *>> m_infosAfterKeyBundle;
};

} // namespace Xmpp
