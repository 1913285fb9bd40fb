#pragma once

// What the target chooser (HistoryHider) asks of the content it lies over, the main window
// content: the widget it is a child of, the jobs carried out for the chosen chat, the chat
// list's focus, and the notice that the chooser goes. The content sits above the chat screen,
// so it provides this and hands itself to every chooser it makes.
//
// User-interface thread only.

#include <QString>
#include <QStringList>

class HistoryHider;
class QWidget;

namespace Xmpp {
class Peer;
}

// Which messages a forward takes: the current selection, the message under the context menu,
// the pressed one, the one whose link is pressed, or the browser helper's article.
enum ForwardWhatMessages : int {
    ForwardSelectedMessages = 0,
    ForwardContextMessage = 1,
    ForwardPressedMessage = 2,
    ForwardPressedLinkMessage = 3,
    ForwardBrowserArticle = 4,
};

class HistoryHiderHost {
public:
    virtual ~HistoryHiderHost() = default;

    // The widget the chooser covers (its parent).
    virtual QWidget *hiderParent() = 0;
    // Forwarding and link sharing, handed on without a question. False when the chat refused
    // (the called operation told the user why).
    virtual bool onForward(const QString &peerName, ForwardWhatMessages what) = 0;
    virtual bool onShareUrl(const QString &peerName, const QString &link, const QString &text) = 0;
    // The jobs confirmed with Send.
    virtual void onShareContact(const QString &peerName, Xmpp::Peer *contact) = 0;
    virtual void onShareArticle(const QString &peerName) = 0;
    virtual void onSendPaths(const QString &peerName) = 0;
    virtual void onSendFiles(const QString &peerName, QStringList files) = 0;
    // The keyboard focus back to the chat list.
    virtual void dialogsActivate() = 0;
    // The chooser is being destroyed.
    virtual void noHider(HistoryHider *hider) = 0;
};
