#pragma once

// The browser helper controller's host as a fake: the content calls are recorded in a call
// log ("send u100 https://a", "forward u7 [..]", "forwardLayer [..]", "shareUrl https://a",
// "profile c1", "store m1 1", "save doc report.pdf"); sending and forwarding answer with the
// ids the test sets, the save path is the test's folder plus the proposed name, and the
// interface scale is the test's factor.

#include "session/peer/Peer.h"
#include "support/fakes/CallLog.h"
#include "support/fakes/ScopedInstall.h"
#include "webhelper/WebBroswerHost.h"

namespace TestSupport {

class FakeWebBroswerHost : public WebBroswerHost {
public:
    explicit FakeWebBroswerHost(CallLog *log) : _log(log) {}

    bool hasMainContent() const override { return mainContent; }
    QString sendTextMessage(const QString &peer, const QString &text) override {
        _log->add(QStringLiteral("send %1 %2").arg(peer, text));
        return sentId;
    }
    QStringList forwardArticlesFromWebbroswer(const QString &peer,
                                              const QString &articlesJson) override {
        _log->add(QStringLiteral("forward %1 %2").arg(peer, articlesJson));
        return forwardedIds;
    }
    void forwardArticleLayer(const QString &articlesJson) override {
        _log->add(QStringLiteral("forwardLayer ") + articlesJson);
    }
    void shareUrlLayer(const QString &url, const QString &text) override {
        _log->add(QStringLiteral("shareUrl %1%2").arg(url, text));
    }
    void showPeerProfile(Xmpp::Peer *peer) override {
        _log->add(QStringLiteral("profile ") + (peer ? peer->name() : QStringLiteral("null")));
    }
    void pushUidToStoreOrvoCloud(const QString &messageId, int category) override {
        _log->add(QStringLiteral("store %1 %2").arg(messageId).arg(category));
    }
    QString saveFileName(const QString &, const QString &, const QString &prefix,
                         const QString &name, bool, const QString &) override {
        _log->add(QStringLiteral("save %1 %2").arg(prefix, name));
        if (saveFolder.isEmpty()) return QString(); // the dialog was cancelled
        return saveFolder + (name.isEmpty() ? prefix : name);
    }
    int convertScale(int size) const override { return int(size * scale + 0.5); }

    bool mainContent = true;
    QString sentId;
    QStringList forwardedIds;
    QString saveFolder;
    double scale = 1.;

private:
    CallLog *_log;
};

using ScopedWebBroswerHost = ScopedInstall<WebBroswerHost, &setWebBroswerHost>;

} // namespace TestSupport
