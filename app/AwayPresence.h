#pragma once

// The away presence of the application object: after 10 minutes without user activity while
// online the server is told the client is away, and at the next activity that it is back.
// Activity is what the application's event filter sees inside the program, at most one
// handled every 3 seconds; the system's idle time is not consulted. After a login the client
// reports back at once and, when no count runs, counts 1 minute.
//
// User-interface thread only.

#include "core/types.h"

#include <QObject>
#include <QTimer>

class AwayPresence : public QObject {
    Q_OBJECT

public:
    static constexpr int kAwayMs = 600000;
    static constexpr int kAfterLoginMs = 60000;
    static constexpr uint64 kActivityDebounceMs = 3000;

    // How the presence reaches the server: the session manager unless a test gives its own.
    class Road {
    public:
        virtual ~Road();
        // The connection state; only 10 (online) matters.
        virtual quint32 connectState() = 0;
        // The request id of the report sent, or empty when none was sent.
        virtual QString sendAway() = 0;
        virtual QString sendBack() = 0;
    };

    explicit AwayPresence(Road *road = nullptr);
    ~AwayPresence() override;

    // The connection state changed.
    void onUpdateStatus();
    // The away count ran out.
    void onAwayTimeout();
    // User activity.
    void activateApp();
    // A login succeeded.
    void activateAppTemporary();

    // Set once an away report went out (or could not because the client was offline).
    bool away() const { return _away; }
    const QTimer &timer() const { return _timer; }

private:
    quint32 connectState() const;
    QString sendAway();
    QString sendBack();

    Road *_road;
    QTimer _timer;
    uint64 _lastActivation = 0;
    bool _away = false;
};
