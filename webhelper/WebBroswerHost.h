#pragma once

// What the browser helper's controller asks of the rest of the program, most of it in
// libraries this one does not link (main/ above all): the main window's content (sending,
// forwarding and sharing, a channel's profile), the queue of messages to store into the
// user's cloud folder, the naming of a file to save, and the interface scale. The program
// installs its host at start; without one the controller acts as while no main content widget
// exists: nothing is sent, stored or opened, and a download has no target path (its record
// fails).
//
// User-interface thread only.

#include <QString>
#include <QStringList>

namespace Xmpp {
class Peer;
}

class WebBroswerHost {
public:
    virtual ~WebBroswerHost() = default;

    // Whether the main window shows its main content widget (not while the sign-in steps
    // show); the content operations below act only then.
    virtual bool hasMainContent() const = 0;
    // Sends `text` to `peer` as a text message (no reply, no mentions, no attention) and
    // adds it to the history; the new message id, empty when nothing was sent.
    virtual QString sendTextMessage(const QString &peer, const QString &text) = 0;
    // Forwards the channel articles (a JSON array) to `peer` as new messages; their ids.
    virtual QStringList forwardArticlesFromWebbroswer(const QString &peer,
                                                      const QString &articlesJson) = 0;
    // Opens the layer for choosing a contact to share the articles with.
    virtual void forwardArticleLayer(const QString &articlesJson) = 0;
    // Opens the layer for choosing a contact to share the address with, with `text`.
    virtual void shareUrlLayer(const QString &url, const QString &text) = 0;
    // Opens the peer's profile page (no back, no scroll position, not as a page).
    virtual void showPeerProfile(Xmpp::Peer *peer) = 0;

    // Queues a message for storing into the user's cloud folder under the category.
    virtual void pushUidToStoreOrvoCloud(const QString &messageId, int category) = 0;

    // The path to save a file to: a save dialog when the settings ask for one (empty when it
    // is cancelled), else a path in the download folder, made unique. An empty proposed name
    // gets the default name of the prefix.
    virtual QString saveFileName(const QString &caption, const QString &filter,
                                 const QString &prefix, const QString &name, bool savingAs,
                                 const QString &folder) = 0;

    // A size at 100 % interface scale at the current scale.
    virtual int convertScale(int size) const = 0;
};

// The installed host, or null. The setter returns the host it replaces.
WebBroswerHost *webBroswerHost();
WebBroswerHost *setWebBroswerHost(WebBroswerHost *host);
