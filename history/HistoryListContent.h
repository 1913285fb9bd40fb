#pragma once

// What the message list asks of the main window content that owns the chat screen: the chat
// list repaints the row that shows a history at a message (a searched message is marked by the
// list's shown-at uid), the messages waiting to be forwarded into the open chat, which Enter
// sends in a voice-only group, and what the context actions and the drag-out need of it:
// forwarding a message into the own cloud folder, the category chooser, the views refreshed
// after a drag, and its relay signals (raised by the group attention panel's menu) connected
// to a new list's actions. The main content registers itself at start; without it no row is
// repainted, nothing waits or is forwarded, no chooser shows and no relay reaches a list.
//
// User-interface thread only.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class History;
class QObject;

class HistoryListContent {
public:
    virtual ~HistoryListContent();

    virtual void dlgUpdatedByUid(History *history, const QString &uid) = 0;
    // Messages wait to be forwarded into the open chat.
    virtual bool hasForwardingItems() const = 0;
    // Sends the waiting messages into the history's chat, as attention messages with
    // `asAttention`; `flag` is passed through unused.
    virtual void finishForwarding(History *history, bool flag, bool asAttention) = 0;

    // Forwards the stored message to the peer; the new messages' uids (none when refused).
    virtual QStringList forwardMessage(const QString &peerName, const QString &uid,
                                       bool attention) = 0;
    // Shows the cloud category chooser as the window's layer; `chosen` gets the id picked.
    virtual void chooseCloudCategory(std::function<void(quint64)> chosen) = 0;
    // Hover and selection of the open views are evaluated again after a drag ended.
    virtual void updateViewsAfterDrag() = 0;
    // Connects the content's context relay signals to the list's actions
    // (connectContextRelays below).
    virtual void connectContextRelays(QObject *list) = 0;
    // Raises one relay of contextRelays() by its signal (as SIGNAL() names it): the group
    // attention panel's bubbles act on the context item through the lists' actions.
    virtual void raiseContextRelay(const char *signal) = 0;
};

// Connects the 25 context relay signals of `source` ("mentionContextPeer(bool)" ...
// "groupContextMessageStatusFetch(bool)") to the list slots of the same roles; returns how
// many connections were made (unique connections: a second call adds none).
int connectContextRelays(QObject *source, QObject *list);
// The relay table: signal and slot signatures as SIGNAL() and SLOT() name them.
struct ContextRelay {
    const char *signal;
    const char *slot;
};
const QVector<ContextRelay> &contextRelays();
// Emits the relay signal of `source` named as SIGNAL() names it (its bool is false); false
// for a signal that is not in the table or that source lacks.
bool raiseContextRelayOn(QObject *source, const char *signal);

// The registered content, or null. Not owned; the setter returns the one it replaces.
HistoryListContent *historyListContent();
HistoryListContent *setHistoryListContent(HistoryListContent *content);
