#pragma once

// The helper's one connection to the main program: a process-wide client of the main
// program's local socket. It cuts the incoming bytes into frames, hands configuration
// messages to the configuration and events and answers to the browser window, and writes
// the helper's requests as frames. The helper keeps nothing beyond its connection: when the
// connection ends or fails, the window goes at once and the program ends half a second
// later with code 0.
//
// The server is trusted only when its socket belongs to this user; no frame is handled
// before that is checked. Frames are taken out of the receive buffer under the reader's lock
// and handled after it is released, in the order they came, so a handler that turns the
// event loop neither blocks nor reorders a later read. An unfinished frame beyond the
// buffer's cap is dropped up to its ";".
//
// User-interface thread only.

#include "webhelper/lanternix/LanternixSender.h"
#include "webhelper/protocol/WebFrameReader.h"

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

class transport : public QObject, public LanternixSender {
    Q_OBJECT

public:
    // The one client of the process, made and set up on the first call.
    static transport *shareInstance();

    // Tests make their own clients; the program uses shareInstance().
    transport();
    ~transport() override;
    void init();

    void connectToOrvo(const QString &name);

    void writeFeedback(const QString &name, const QString &payload) override;
    void writeWebfile(const QString &name, const QString &payload) override;
    void writeIQ(const QString &name, const QString &payload) override;

    // What ends the program after the connection ended (the event loop's exit with 0);
    // tests put their own.
    void setEndAction(std::function<void()> action) { _endAction = std::move(action); }
    // The user the server's socket must belong to: this process's own by default.
    void setAllowedServerUid(uint uid) { _allowedUid = uid; }

    QLocalSocket *socket() { return &_socket; }
    int buffered() const { return _reader.buffered(); }

    static constexpr int EndDelayMs = 500;

public slots:
    void socketConnected();
    void socketDisconnected();
    void socketError(QLocalSocket::LocalSocketError error);
    void socketWritten(qint64 bytes);
    void socketReading();

private:
    void write(const char *category, const QString &name, const QString &payload);
    void parseCmd(const QByteArray &frame);
    void parseEventCmd(const QString &name, const QByteArray &payload);
    void parseWebFileCmd(const QString &name, const QByteArray &payload);
    void parseIQCmd(const QString &name, const QByteArray &payload);
    // Whether the server's socket belongs to the allowed user; checked once per connection.
    bool serverTrusted();
    void end();

    QLocalSocket _socket;
    QMutex _readerMutex;
    WebFrameReader _reader;
    QList<QByteArray> _pending;
    bool _dispatching = false;
    bool _ending = false;
    enum class Trust { Unchecked, Trusted, Refused } _trust = Trust::Unchecked;
    uint _allowedUid;
    std::function<void()> _endAction;
};
