#pragma once

// What the browser helper's controller asks of the main program, answered by the signed-in
// content (sending, forwarding and sharing, a channel's profile), the queue of messages to
// file into the cloud folder, the file-save naming and the interface scale. While the sign-in
// steps show there is no signed-in content, and the content operations do nothing.
//
// User-interface thread only.

#include "webhelper/WebBroswerHost.h"

class ContentWebBroswerHost : public WebBroswerHost {
public:
    bool hasMainContent() const override;
    QString sendTextMessage(const QString &peer, const QString &text) override;
    QStringList forwardArticlesFromWebbroswer(const QString &peer,
                                              const QString &articlesJson) override;
    void forwardArticleLayer(const QString &articlesJson) override;
    void shareUrlLayer(const QString &url, const QString &text) override;
    void showPeerProfile(Xmpp::Peer *peer) override;

    void pushUidToStoreOrvoCloud(const QString &messageId, int category) override;

    QString saveFileName(const QString &caption, const QString &filter, const QString &prefix,
                         const QString &name, bool savingAs, const QString &folder) override;

    int convertScale(int size) const override;
};
