#pragma once

// Records what the message list asks of the main content: "dlgUpdatedByUid <peer> <uid>",
// "finishForwarding <peer> <flag> <asAttention>", "forwardMessage <peer> <uid> <attention>"
// (answering the uids of `forwarded` for that uid, else none), "chooseCategory" (the callback
// kept in `chosen`), "updateAfterDrag" and "relay <signature>" (raised on `relays` too); messages
// wait to be forwarded while `forwarding` is set; a new list's relays are connected to `relays`
// when one is given. Install with ScopedHistoryListContent.

#include "history/History.h"
#include "history/HistoryListContent.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"

#include <QMap>

#include <functional>
#include <utility>

namespace TestSupport {

class FakeHistoryListContent : public HistoryListContent {
public:
    explicit FakeHistoryListContent(CallLog *log) : _log(log) {}
    void dlgUpdatedByUid(History *history, const QString &uid) override {
        _log->add(QStringLiteral("dlgUpdatedByUid %1 %2")
                      .arg(history ? history->peerName() : QString(), uid));
    }
    bool hasForwardingItems() const override { return forwarding; }
    void finishForwarding(History *history, bool flag, bool asAttention) override {
        _log->add(QStringLiteral("finishForwarding %1 %2 %3")
                      .arg(history ? history->peerName() : QString())
                      .arg(flag)
                      .arg(asAttention));
    }
    QStringList forwardMessage(const QString &peerName, const QString &uid,
                               bool attention) override {
        _log->add(QStringLiteral("forwardMessage %1 %2 %3").arg(peerName, uid).arg(attention));
        return forwarded.value(uid);
    }
    void chooseCloudCategory(std::function<void(quint64)> callback) override {
        _log->add(QStringLiteral("chooseCategory"));
        chosen = std::move(callback);
    }
    void updateViewsAfterDrag() override { _log->add(QStringLiteral("updateAfterDrag")); }
    void raiseContextRelay(const char *signal) override {
        _log->add(QStringLiteral("relay %1").arg(QString::fromLatin1(signal + 1)));
        if (relays) raiseContextRelayOn(relays, signal);
    }
    void connectContextRelays(QObject *list) override {
        if (relays) ::connectContextRelays(relays, list);
    }
    bool forwarding = false;
    QMap<QString, QStringList> forwarded;
    std::function<void(quint64)> chosen;
    QObject *relays = nullptr;

private:
    CallLog *_log;
};

using ScopedHistoryListContent = ScopedInstall<HistoryListContent, &setHistoryListContent>;

} // namespace TestSupport
