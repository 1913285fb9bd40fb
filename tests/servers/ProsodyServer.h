#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <memory>

#include "servers/OwnedProcess.h"
#include "servers/TestCertificates.h"

class QTemporaryDir;

namespace TestServers {

// A real XMPP server for tests: Prosody on 127.0.0.1, started and stopped by the test.
//
//   TestServers::ProsodyServer server;                  // domain "localhost"
//   server.addAccount("u1001", "secret", "sess_u1001");  // user, password, session id
//   if (!server.start()) QSKIP / QFAIL(server.errorString())
//   config.setHost("127.0.0.1"); config.setPort(server.port()); config.setDomain(server.domain());
//   config.setCaCertificates({server.certificates().ca.certificate()});
//
// start() makes a private temporary folder (configuration, data, certificate, log), a
// fresh certificate authority and server certificate for the domain, picks a free port,
// launches `prosody` in the foreground and returns once the port accepts connections. TLS
// is required for every client stream; the only SASL mechanisms offered are the service's
// own two, from the test module tests/servers/prosody/mod_auth_tessaly.lua. Each server
// object has its own port and folder, so tests run in parallel. The destructor stops the
// server and removes the folder; nothing is left behind. Works when the tests run as root.
//
// Accounts are data files of Prosody's "internal" storage; they may be added before or
// while the server runs. Account names should begin with "u" (the client accepts bound
// JIDs only of that form).
class ProsodyServer {
public:
    struct Account {
        QString user;
        QString password;
        QString sessionId; // for the "ZIRA-DESKTOP" mechanism; may be empty
        bool locked = false;
        // The verification code that a desktop login request made for `sessionId`: when
        // set, "ZIRA-DESKTOP" proves it instead of the password.
        QString code;
        QString nickname; // the display name the service's module hands out
    };

    explicit ProsodyServer(const QString &domain = QStringLiteral("localhost"));
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer &) = delete;
    ProsodyServer &operator=(const ProsodyServer &) = delete;

    // Whether the prosody program is installed.
    static bool isAvailable();
    // The absolute path of contact_peer.py, a second account on this server driven by a test
    // (tests/support/ContactPeer.h); it does not depend on the working directory.
    static QString contactPeerScript();

    // A Lua string literal of any bytes, for the data files of Prosody's storage.
    static QString luaString(const QByteArray &value);
    // Prosody's file name of a host, a user or a store: every non-alphanumeric byte as %xx.
    static QString encodeName(const QString &name);

    // Writes (or replaces) an account.
    bool addAccount(const Account &account);
    bool addAccount(const QString &user, const QString &password,
                    const QString &sessionId = QString());

    // Gives the account a desktop login's session id and code, keeping everything else its
    // record holds (password, nickname, photo, department, switches); an account without a
    // record is written as addAccount() writes it.
    bool setDesktopCode(const Account &account);
    // Gives the account a new password, keeping everything else its record holds; false when
    // the account has no record.
    bool setPassword(const QString &user, const QString &password);

    // Writes (or replaces) the record of `user` in the key-value store `store` of the host:
    // `luaTable` is the table's Lua text ("{ [\"key\"] = ...; }"). Before or while the
    // server runs, like accounts.
    // An account written while the server runs is named in the journal of written accounts
    // (accountsJournal()), from which the service module learns what to read again.
    bool writeStore(const QString &store, const QString &user, const QString &luaTable);
    // The text value of `key` in the record of `user` in the key-value store `store`, as the
    // server (or writeStore()) last wrote it; null when there is no record, no such key, or
    // its value is not a string.
    QString readStoreString(const QString &store, const QString &user, const QString &key) const;
    // Writes (or replaces) the list of `user` in the archive store `store`: `items` is the
    // list file's Lua text, one "item({ ... });" line per archived item. Before the server
    // first reads the account's archive.
    bool writeArchive(const QString &store, const QString &user, const QByteArray &items);

    // The server's folder is `folder`, kept after the server stops (configuration,
    // certificate and log are written anew at each start; data stays). Before start();
    // without it the folder is a temporary one, removed with the object.
    void setDirectory(const QString &folder) { m_fixedDir = folder; }
    // The certificates the server presents, in place of fresh ones made at start; the
    // server certificate must name the domain. Before start().
    void setCertificates(const TestCertificates &certificates) {
        m_certificates = certificates;
        m_givenCertificates = true;
    }
    // Prosody's offline storage: messages to an account without a connected client wait
    // for its next sign-in. Before start().
    void setOfflineStorage(bool on) { m_offline = on; }

    // Extra modules for "modules_enabled" (e.g. "time", "version"); set before start().
    void setExtraModules(const QStringList &modules) { m_extraModules = modules; }
    // Extra Lua lines appended to the global section of the configuration; before start().
    void setExtraConfig(const QString &lua) { m_extraConfig = lua; }
    // Prosody's multi-user chat as the component "conference." + domain, the service's group
    // rooms; a room is open as soon as its first occupant has created it. Before start().
    void setMucComponent(bool on) { m_muc = on; }
    QString mucDomain() const { return QStringLiteral("conference.") + m_domain; }
    // The service module (tessaly_service among the extra modules) relays and keeps what it
    // would refuse as malformed, as a service that checks nothing would, still stamping its
    // own properties element; for tests of the client against such a service. Before start().
    void setRelayAnything(bool on) { m_relayAnything = on; }

    // Starts the server; false with errorString() when it could not be started within the
    // time limit (default 20 s).
    bool start(int timeoutMs = 20000);
    // Stops the server (SIGTERM, then SIGKILL after 10 s). The folder stays until destruction.
    void stop();
    // Stops and starts again on the same port with the same data and certificate.
    bool restart(int timeoutMs = 20000);
    bool isRunning() const;

    QString domain() const { return m_domain; }
    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // The authority and the server certificate the server presents (valid after start()).
    const TestCertificates &certificates() const { return m_certificates; }
    QString errorString() const { return m_error; }
    // The server's log so far (Prosody's own log file).
    QString log() const;
    // The private folder of this server.
    QString directory() const;

    // Access tokens the test module saw at successful logins, in order (from the log).
    QStringList loggedAccessTokens() const;

private:
    bool prepare();
    bool writeConfig();
    bool launch(int timeoutMs);
    QString dataHostDir() const;
    QString accountsJournal() const;
    QString storeFile(const QString &store, const QString &user) const;
    // Replaces the fields `keys` of the account's record by the Lua text `fields`.
    bool replaceAccountFields(const QString &user, const QStringList &keys, const QString &fields);

    QString m_domain;
    quint16 m_port = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OwnedProcess> m_process;
    TestCertificates m_certificates;
    QStringList m_extraModules;
    QString m_extraConfig;
    bool m_muc = false;
    bool m_relayAnything = false;
    bool m_offline = false;
    bool m_givenCertificates = false;
    QString m_fixedDir;
    QString m_error;
    QList<Account> m_pending;
};

} // namespace TestServers
