#pragma once

// The object that the helper's pages reach through the engine's web channel as "jsbridge".
// Its public slots and signals are what a page sees; the plain members below are not
// callable by a page.
//
// The bridge sends its requests and the page's log lines to the main program itself, through
// the sender it is given; its signals tell observers what was sent and must not be relayed
// to the socket a second time.
//
// A page may ask for the signed-in user's information (`getCurrentUserInfo`): the bridge
// sends the request "currentuserinfo" with a fresh key and waits for the answer with that key,
// turning the event loop once per round (that is how the answer arrives), at most 100 rounds
// of one event pass and a 30 ms wait. Only the newest key counts: an answer after the wait
// gave up, with another key, or a second answer with the same key is dropped. A call made
// while one waits (the event passes let a page call again) returns "" at once and sends
// nothing; no lock is held while events are processed. The information is given only to
// the pages the gate lets through (those that carry the access token); every other page gets
// "" and nothing is sent.

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>

#include <functional>

class LanternixSender;

class OrvoJsBridge : public QObject {
    Q_OBJECT

public:
    explicit OrvoJsBridge(QObject *parent = nullptr);

    // Where the bridge's requests and log lines go; without one nothing is sent.
    void setSender(LanternixSender *sender);
    // Whether the page that calls now may have the user's information; without a gate no
    // page may.
    void setUserInfoGate(std::function<bool()> gate);

    // The payload of a "currentuserinfoRes" answer.
    void onCurrentUserInfo(const QByteArray &json);

    // The wait for an answer: this many rounds of one event pass and a wait of at most
    // `UserInfoRoundMs` (tests shorten the wait, never the number of rounds).
    static constexpr int UserInfoRounds = 100;
    static constexpr int UserInfoRoundMs = 30;
    void setUserInfoRoundMs(int ms) { _roundMs = ms; }

signals:
    void receiveLog(QString log);
    // Offered to pages; the helper never emits it.
    void receiveMessage(QString msg);
    void getWebMessage(QString msg);
    void currentUserInfo(QString requestID);

public slots:
    // A log line of the page, sent on as the feedback "receiveLog"; an empty one is dropped.
    void postLog(const QString &log);
    // A message of the page for the window; an empty one is dropped. Always true.
    bool postMessage(const QString &msg);
    // The "info" text of the answer, or "" (see above).
    QString getCurrentUserInfo();

private:
    LanternixSender *_sender = nullptr;
    std::function<bool()> _userInfoGate;
    int _roundMs = UserInfoRoundMs;
    QSemaphore _answered;
    QMutex _mutex;
    QString _pendingKey;
    QString _answer;
    bool _hasAnswer = false;
};
