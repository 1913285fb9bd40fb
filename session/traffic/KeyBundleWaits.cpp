#include "session/traffic/KeyBundleWaits.h"

#include <QMutexLocker>

namespace Xmpp {

KeyBundleWaits::~KeyBundleWaits() {
    for (const QList<QueryKeyBundleInfo *> &list : qAsConst(m_infosAfterKeyBundle))
        qDeleteAll(list);
}

void KeyBundleWaits::insert(QueryKeyBundleInfo *entry) {
    if (!entry) return;
    QMutexLocker lock(&m_infoMutex);
    m_infosAfterKeyBundle[entry->sessionId].append(entry);
}

QList<QueryKeyBundleInfo *> KeyBundleWaits::take(const QString &sessionId) {
    QMutexLocker lock(&m_infoMutex);
    return m_infosAfterKeyBundle.take(sessionId);
}

} // namespace Xmpp
