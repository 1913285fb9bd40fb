#pragma once

// One running program per data folder. Every start first tries to reach an instance over a
// local socket whose name comes from the data folder. When one answers, this process is a
// second instance: it writes its command line's requests (files to send, a link to open, a
// contact or group to open, something to share) as commands, waits for the answer "RES:<pid>;"
// and leaves. When none answers, it removes a leftover socket of its own user, listens on the
// name and starts the application; from then on it carries out what later starts hand over.
//
// The wire: commands "SEND:", "OPEN:", "ToPhone:", "ToGroup:", "ToShare:" with a payload, and
// "CMD:show", each ended by ";", in plain ASCII: a payload's units below 0x20, above 0x7F, "%"
// and ";" travel as "%" and four lower-case hexadecimal digits. Each "CMD:" is answered with
// "RES:" and this process's id.
//
// Only this user's sockets are connected to, removed or listened on (user-only), and a
// connection from another user is refused. What arrives is never run: a link goes to the main
// content as a click inside the program would, a share waits in the composer for the user.
//
// User-interface thread only.

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    SingleInstance();
    ~SingleInstance() override;

    // psServerPrefix() + the MD5 (32 lower-case hex digits) of the lower-cased absolute folder
    // in UTF-8 + "-" + cGUIDStr(). Two folders that differ only in letter case share a name.
    static QString serverName(const QString &workingDir);

    // The payload escaping of the wire, and its reverse (SingleInstanceWire).
    static QString escape(const QString &text);
    static QString unescape(const QString &text);

    // The commands for this process's command line, "CMD:show;" last. Once the contact and
    // group of a link are in it, the started-from-link flag is cleared.
    static QByteArray commandsFromSettings();

    // The commands as a log line: each payload by its length only (a link may carry a token).
    static QString commandsForLog(const QByteArray &commands);

    // How much input without a command end a client may leave waiting; past it the client is
    // dropped.
    static constexpr int kMaxPendingBytes = 1024 * 1024;

    // Checks for an instance on cWorkingDir()'s name. The outcome arrives as one of the
    // signals, from the event loop or at once.
    void start();

    QString name() const { return _name; }
    bool isListening() const { return _server.isListening(); }

signals:
    // No instance answered and this process listens now: the application is to start.
    void firstInstance();
    // The process is to end with `code`: 0 once a second instance has handed its commands
    // over, 1 when neither an instance could be reached nor the name listened on. Always
    // delivered from the event loop.
    void leave(int code);

public slots:
    // Closes the server and every client (on quit).
    void closeApplication();

private slots:
    // Client side.
    void socketConnected();
    void socketWritten(qint64 bytes);
    void socketReading();
    void socketError(QLocalSocket::LocalSocketError error);
    void socketDisconnected();

    // Server side.
    void newInstanceConnected();
    void readClients();
    void removeClients();

private:
    struct Client {
        QPointer<QLocalSocket> socket;
        QByteArray buffer; // input after the last ";" taken
    };
    // What one pass over the clients collected for after it.
    struct Batch {
        QStringList paths;
        QString link;
    };

    void runCommand(QLocalSocket *client, const QByteArray &bytes, Batch &batch);
    void execExternal(const QString &command);
    void openPeerChat(const QString &peer);
    void toPhone(const QString &phone);
    void toGroup(const QString &group);
    void toShare(const QString &json);
    void becomeServer();
    void leaveLater(int code);

    QString _name;
    QLocalSocket _socket;
    QString _reply;
    bool _secondInstance = false;
    bool _answered = false;
    QLocalServer _server;
    QList<Client> _clients;
};
