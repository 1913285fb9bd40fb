#pragma once

// The target chooser: the layer on which the user picks the chat that forwarded messages, a
// contact card, files handed over from outside, a link with a text, the browser helper's
// article or exported files go to. While it exists the chat list is the list of targets and a
// chat picked there is offered to it (offerPeer). Forwarding and links are handed on at once;
// every other job first asks a question naming the chat, confirmed with Send or Return.
//
// In the wide layout it is a dimmed sheet over the chat area with the prompt "Choose
// recipient..." in a capsule, or the question box with Send and Cancel; it fades in and out
// over 200 ms, darkening the title bar with it. In the narrow layout the content keeps it
// hidden and asks its question in a modal box; it then goes without a fade.
//
// User-interface thread only.

#include "ui/animation/animation.h"
#include "ui/text/text.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/twidget.h"

#include <QPixmap>
#include <QStringList>

class BoxButton;
class HistoryHiderHost;

namespace Xmpp {
class Peer;
}

class HistoryHider : public TWidget, public Animated {
    Q_OBJECT

public:
    // Forwards the chat screen's selection (true) or the message under the context menu.
    HistoryHider(HistoryHiderHost *parent, bool forwardSelected);
    // Sends the card of `contact`.
    HistoryHider(HistoryHiderHost *parent, Xmpp::Peer *contact);
    // Sends the files of the global send-paths list (cSendPaths()), which it empties when it
    // goes.
    explicit HistoryHider(HistoryHiderHost *parent);
    // Puts the link and the text into the chosen chat's draft.
    HistoryHider(HistoryHiderHost *parent, const QString &link, const QString &text);
    // Sends the browser helper's current article (its JSON). Pass a QString: a bare string
    // literal would pick the forwarding constructor.
    HistoryHider(HistoryHiderHost *parent, QString articleContent);
    // Sends the listed files as documents.
    HistoryHider(HistoryHiderHost *parent, QStringList files);
    ~HistoryHider() override;

    // Offers the chat as the target; an empty name withdraws the offer. True while a question
    // about it waits for the answer; false when withdrawn, refused (with its box), unknown, or
    // handed on at once.
    bool offerPeer(const QString &peerName);
    // The question as plain text (the narrow layout's box asks it).
    QString offeredText() const;
    bool wasOffered() const { return _offered != nullptr; }
    Xmpp::Peer *offered() const { return _offered; }
    // Whether the job asks before it is carried out (all but forwarding and links).
    bool withConfirm() const;
    bool hiding() const { return _hiding; }
    double opacity() const { return _opacity.current(); }
    // The prompt's capsule or the question box, in its own coordinates.
    QRect boxRect() const { return _box; }
    BoxButton *sendButton() const { return _send; }
    BoxButton *cancelButton() const { return _cancel; }
    void forwardDone();
    HistoryHiderHost *parent() const { return _host; }

    bool animStep(double ms) override;

signals:
    void forwarded();

public slots:
    void startHide();
    // Carries the job out for the offered chat (nothing while hiding or without one); always
    // emits forwarded().
    void forward();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void init();
    // Lays out, repaints and takes the focus.
    void refresh();
    // Forgets the offer, refreshes and tells the user why in a box.
    bool refuse(const QString &text);
    void setHideLevel(double level);

    HistoryHiderHost *_host;
    Xmpp::Peer *_sharedContact = nullptr;
    QString _articleContent;
    bool _forwardSelected = false;
    bool _sendPath = false;
    bool _sendFiles = false;
    QStringList _files;
    QString _link;
    QString _linkText;
    BoxButton *_send = nullptr;
    BoxButton *_cancel = nullptr;
    Xmpp::Peer *_offered = nullptr;
    anim::fvalue _opacity{0., 1.};
    QRect _box;
    bool _hiding = false;
    int _chooseWidth = 0;
    Text _toText{0x7fffff};
    int _toTextWidth = 0;
    QPixmap _cacheForAnim;
    BoxShadow _shadow;
};
