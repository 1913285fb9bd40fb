#pragma once

// The delayed report that an open chat has been read: opening a chat, and every read event
// while the delay runs, end in one report to the server once the delay is over. The peer rides
// on the timer itself, so the report names the chat it was started for; an empty peer, or one
// the peer registry no longer knows (the chat was deleted meanwhile), sends nothing.
//
// User-interface thread only.

#include <QObject>
#include <QTimer>

class History;

class HistoryReadReport : public QObject {
    Q_OBJECT

public:
    static constexpr int kDelayMs = 5000;
    // The dynamic property of the timer that carries the peer name.
    static constexpr const char *kPeerProperty = "PeerName";

    explicit HistoryReadReport(QObject *parent = nullptr);
    ~HistoryReadReport() override;

    // Starts the delay for the history's peer unless it already runs; nothing without a
    // history with a peer.
    void cleanUnread(const History *history);

    QTimer *timer() { return &_timer; }

private slots:
    void onCleanUnreadTimer();

private:
    QTimer _timer;
};
