#pragma once

// What a click on a link in a text reaches in the program: the signed-in content for internal
// links, mentions, hashtags and bot commands, the browser helper for web pages, the window's
// layer for the question before a link whose text is not its address, and the system's chooser
// of an application for an address the system did not open. Without the signed-in content the
// content's links do nothing; web pages and the question need no content.
//
// User-interface thread only.

#include "ui/text/textlinks.h"

class ContentTextClicks : public TextClickTargets {
public:
    void openLocalUrl(const QString &url) override;
    void openPeerByName(const QString &name, bool showProfile, const QString &startToken) override;
    void sendBotCommand(const QString &command, const QString &botName) override;
    QString mousedItemPeer() const override;
    void showTopicHistory(const QString &peer, const QString &topic) override;
    bool isDownloadable(const QString &url) const override;
    bool browserHelperInstalled() const override;
    void showInBrowserHelper(const QString &url) override;
    void confirmLink(const QString &url) override;
    void openWith(const QString &url) override;
};
