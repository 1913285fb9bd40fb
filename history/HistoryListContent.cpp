/*
 * Keeps the process-wide pointer to the content that the message list talks to, and relays context
 * actions from a source object to a list by Qt signature strings instead of types. One table pairs
 * the signals with the slots: connecting walks it for a given source and list, and raising looks a
 * signal up in it before invoking it on the source. Both work on plain QObjects through the
 * meta-object system, so a signature that an object lacks shows up only at run time.
 */
#include "history/HistoryListContent.h"

#include <QMetaMethod>
#include <QObject>

#include <utility>

namespace {
HistoryListContent *gContent = nullptr;
} // namespace

HistoryListContent::~HistoryListContent() = default;

HistoryListContent *historyListContent() { return gContent; }

// Passing the returned pointer back later restores the earlier registration; null unregisters.
HistoryListContent *setHistoryListContent(HistoryListContent *content) {
    return std::exchange(gContent, content);
}

const QVector<ContextRelay> &contextRelays() {
    // Built on the first call and kept until the process ends, so callers may hold the reference.
    static const QVector<ContextRelay> table = {
        {SIGNAL(mentionContextPeer(bool)), SLOT(mentionContextPeer())},
        {SIGNAL(setMsgToCategory(bool)), SLOT(setMsgToCategory())},
        {SIGNAL(storeToOrvoCloud(bool)), SLOT(storeToOrvoCloud())},
        {SIGNAL(replyMessage(bool)), SLOT(replyMessage())},
        {SIGNAL(openArticle(bool)), SLOT(openArticle())},
        {SIGNAL(updateContextLink()), SLOT(onUpdateContextLink())},
        {SIGNAL(openContextFile(bool)), SLOT(openContextFile())},
        {SIGNAL(openContextUrl(bool)), SLOT(openContextUrl())},
        {SIGNAL(openSharedUrl(bool)), SLOT(openUrl())},
        {SIGNAL(openAttentionContextImage(bool)), SLOT(onOpenAttentionContextImage())},
        {SIGNAL(saveContextImage(bool)), SLOT(saveContextImage())},
        {SIGNAL(saveContextFile(bool)), SLOT(saveContextFile())},
        {SIGNAL(saveAttentionContextImage(bool)), SLOT(onSaveAttentionContextImage())},
        {SIGNAL(copyContextImage(bool)), SLOT(copyContextImage())},
        {SIGNAL(copyContextText(bool)), SLOT(copyContextText())},
        {SIGNAL(copyContextUrl(bool)), SLOT(copyContextUrl())},
        {SIGNAL(copySelectedText(bool)), SLOT(copySelectedText())},
        {SIGNAL(copyAttentionContextImage(bool)), SLOT(onCopyAttentionContextImage())},
        {SIGNAL(cancelContextDownload(bool)), SLOT(cancelContextDownload())},
        {SIGNAL(showContextInFolder(bool)), SLOT(showContextInFolder())},
        {SIGNAL(forwardContextMessage(bool)), SLOT(forwardMessage())},
        {SIGNAL(deleteContextMessage(bool)), SLOT(deleteMessage())},
        {SIGNAL(remoteDestroyContextMessage(bool)), SLOT(remoteDestroyMessage())},
        {SIGNAL(addContextToAttention(bool)), SLOT(addToAttention())},
        {SIGNAL(groupContextMessageStatusFetch(bool)), SLOT(groupMessageStatusFetch())},
    };
    return table;
}

int connectContextRelays(QObject *source, QObject *list) {
    if (!source || !list) return 0;
    int connected = 0;
    for (const ContextRelay &relay : contextRelays()) {
        // A unique connection fails for a pair that is already connected, so a repeated call
        // returns 0. A signature missing on either side fails too and is left out of the count.
        if (QObject::connect(source, relay.signal, list, relay.slot, Qt::UniqueConnection)) {
            ++connected;
        }
    }
    return connected;
}

bool raiseContextRelayOn(QObject *source, const char *signal) {
    if (!source || !signal || !*signal) return false;
    bool known = false;
    for (const ContextRelay &relay : contextRelays()) {
        // The whole text is compared, code digit included, so a bare signature is refused.
        if (qstrcmp(relay.signal, signal) == 0) known = true;
    }
    if (!known) return false;
    // SIGNAL() puts a code digit before the signature.
    const QByteArray signature = QMetaObject::normalizedSignature(signal + 1);
    // The index also covers inherited signals, as method() expects.
    const int index = source->metaObject()->indexOfSignal(signature.constData());
    if (index < 0) return false;
    const QMetaMethod method = source->metaObject()->method(index);
    // updateContextLink() has no parameter and the other relays have one bool, so the count picks
    // the call. The direct connection emits at once instead of queueing.
    if (method.parameterCount() == 1)
        return method.invoke(source, Qt::DirectConnection, Q_ARG(bool, false));
    return method.invoke(source, Qt::DirectConnection);
}
