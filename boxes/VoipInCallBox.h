#pragma once

// The box of one audio or video call or conference: who takes part, the call's state in one
// status line, and the buttons that answer, refuse, cancel or end it. The media of the call
// belong to an outside call engine, which reports through the slots below; nothing in the
// program connects them yet. The main window content opens the box for an incoming video
// call, held and without shadow (Escape goes to the layer, which keeps it), and keeps it
// registered (CallBoxHost) so that a new call shows it again.
//
// One owner at a time: the layer while the box is on it; once Hide box took it off the layer
// (hidden, without parent), the box itself, which deletes itself when it closes. The main
// window content only ever holds a guarded pointer. Every way out (Reject, the far side's
// end, time-out, failure, cancel, the layer closing) ends in closed(), which unregisters
// the box and clears the incoming-call mark once.
//
// User-interface thread only.

#include "ui/boxes/AbstractBox.h"
#include "ui/text/text.h"

#include <QVariant>

class BoxButton;
class FlatButton;
class FlatLabel;
class LinkButton;
class VoipInCallBox;

// What the call box needs of the main window: the main window content's registration of the
// running call box, the incoming-call mark with the counters that show it, and taking a box
// off the layer without closing it. The application's is used unless another is set.
class CallBoxHost {
public:
    virtual ~CallBoxHost();
    // The running call box, or null; a guarded pointer is kept, never an owner.
    virtual void setVideoConference(VoipInCallBox *box) = 0;
    // Forgets `box` when it is the registered one.
    virtual void destoryVideoConference(VoipInCallBox *box) = 0;
    // Clears the incoming-call mark of the history registry and refreshes the counters.
    virtual void clearIncomingCall() = 0;
    virtual void takeAwayLayer(LayeredWidget *box) = 0;
    virtual QString selfName() const = 0;
};
CallBoxHost *callBoxHost();
CallBoxHost *setCallBoxHost(CallBoxHost *host);

// Where the main window content registers the running call box: until it does, nobody keeps
// it. Not owned; the setter returns the one set before.
class CallBoxRegistry {
public:
    virtual ~CallBoxRegistry();
    virtual void setVideoConference(VoipInCallBox *box) = 0;
    virtual void destoryVideoConference(VoipInCallBox *box) = 0;
};
CallBoxRegistry *setCallBoxRegistry(CallBoxRegistry *registry);

class VoipInCallBox : public AbstractBox {
    Q_OBJECT

public:
    enum CallState {
        CallInitial = 0,
        CallCancelled = 1,
        CallTimedOut = 2,
        CallSettingUpMedia = 3,
        CallInProgress = 4,
        CallEnded = 5,
        CallFailed = 6,
        CallNoMediaDevice = 7,
        CallJoiningRoom = 8,
        CallJoinedRoom = 9,
        CallJoinRoomFailed = 10,
    };

    static constexpr int kTimeoutCloseMs = 2000;
    static constexpr int kFailureCloseMs = 1000;

    // `callees`: maps with "name" (the account) and "nick" (the name shown), the caller
    // first. `extra` is only kept.
    VoipInCallBox(bool incoming, const QString &callId, const QString &subject,
                  const QString &caller, const QList<QVariant> &callees, bool video,
                  bool conference, const QString &extra = QString());
    ~VoipInCallBox() override;

    // The participants line for a callee list.
    static QString participantsText(const QList<QVariant> &callees, bool conference,
                                    const QString &selfName);

    void updateState(CallState state);
    CallState state() const { return _state; }
    QString statusText() const;
    const QString &participants() const { return _participantsLine; }

    FlatButton *cancelButton() const { return _cancel; }
    FlatButton *acceptButton() const { return _accept; }
    FlatButton *rejectButton() const { return _reject; }
    FlatButton *endButton() const { return _end; }
    BoxButton *showWindowButton() const { return _showWindow; }
    BoxButton *hideBoxButton() const { return _hideBox; }

public slots:
    void onCancel();
    void onAccept();
    void onReject();
    void onStop();
    void onLogout() {}
    void onShowWindow() {}
    void onHideBox();
    void onVideoReady(QString id);
    void onCallEnd(QString id, bool flag);
    void onCallTimeout(QString id, bool flag);
    void onCallFailed(QString id, bool flag);
    void onCallCancel(QString id, bool flag);
    void onTee3JoinRoomResult(QString, bool) {}
    void onTee3LeaveRoomResult(QString, bool) {}
    void onTee3CreateRoomResult(unsigned int, QString, bool) {}
    void onCallBoxClosed();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;

private:
    int calcHeight() const;
    int iconHeight() const;
    int participantsWidth() const;

    FlatLabel *_title = nullptr;
    FlatLabel *_status = nullptr;
    LinkButton *_subjectLink = nullptr;
    LinkButton *_participantsLink = nullptr;
    FlatButton *_cancel = nullptr;
    FlatButton *_accept = nullptr;
    FlatButton *_reject = nullptr;
    FlatButton *_end = nullptr;
    BoxButton *_showWindow = nullptr;
    BoxButton *_hideBox = nullptr;
    Text _participantsText;
    QString _participantsLine;
    QString _callId;
    QString _subject;
    QString _caller;
    QList<QVariant> _callees;
    QString _extra;
    bool _incoming = false;
    bool _video = false;
    bool _conference = false;
    bool _closedOnce = false;
    CallState _state = CallInitial;
};
