#pragma once

#include "servers/AppServerStandIn.h"
#include "servers/ObjectStoreServer.h"
#include "servers/ProsodyServer.h"
#include "servers/TestCertificates.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>

namespace TestServers {

// The local service that several clients sign in to and chat through (the program
// tessaly-service, tests/servers/README.md): Prosody with the service's modules of
// tests/servers/prosody/ and multi-user chat, the application server and the object store of
// the cloud files beside it, all on 127.0.0.1 with fresh ports and one certificate authority
// made at start. Demo accounts
// get passwords made at start (none is built in), key bundles made at start, and are
// mutual friends. With a kept folder the accounts, their passwords and bundles, rosters
// and history, and the stored files, are read back at the next start instead.
class TessalyService : public QObject {
public:
    struct Options {
        QString keep;       // folder kept after exit; empty: a temporary folder
        int accounts = 3;   // demo accounts made in a new folder
        QString deployment; // a deployment file to write for the client; empty: none
        QString domain = QStringLiteral("localhost");
        bool allowPlain = false; // SASL PLAIN as well (over TLS), for ordinary XMPP clients
        // Relay and keep what the service would refuse as malformed (its own element still
        // stamped), as a service that checks nothing would: for tests of the client.
        bool relayAnything = false;
        int groupBundles = 8; // key bundles made at start for groups made later
        // Demo accounts made with an Orvo ID, by which the "Orvo ID login" finds them: the
        // first n of a new folder; -1: all of them. The others may choose one once.
        int orvoIds = -1;
        // ---- an account at scale ----
        // Contacts of the first demo account beside the demo accounts ("u200001", ...): its
        // friends only (not of one another), each with a public key bundle, none able to
        // sign in. The roster is not all-pairs, so an organisation's account can be tried.
        int contacts = 0;
        // Chats of the first demo account with its first seeded contacts (raising the
        // contacts to as many), `messages` each, written straight into its history as the
        // service stamps messages; some carry unread counts. A first sign-in pulls them.
        int chats = 0;
        int messages = 20;
        // Groups of the first demo account with a few of its contacts, `messages` each in
        // the account's history, all sharing one key bundle made at start.
        int groups = 0;
        // ---- end of an account at scale ----
        // ---- Updates ----
        // A built bundle whose program the service offers as an update, one version above
        // the bundle's own; empty: every check hears that the client is the latest.
        QString offerUpdate;
        // The check names a faulty package instead: "signature", "truncated", "outside"
        // (a path out of the bundle) or "module" (another platform's package).
        QString offerUpdateFault;
    };
    struct DemoAccount {
        QString user;
        QString password;
        QString nickname;
        QString orvoId; // the account's public id as the service holds it; empty: none
    };

    // `print` receives each output line (without its newline).
    TessalyService(const Options &options, std::function<void(const QString &)> print);
    ~TessalyService() override;

    bool start(QString *error);

    QString caFile() const;
    QString discovery() const;     // "127.0.0.1:<port>"
    QString store() const;         // the object store's "https://127.0.0.1:<port>"
    QString wallpaperList() const; // the chat wallpapers' list on the application server
    const QList<DemoAccount> &accounts() const { return m_accounts; }
    ProsodyServer &prosody() { return *m_prosody; }

    // Account names of the demo accounts: u1001, u1002, ...
    static QString demoUser(int index);

private:
    bool loadOrMakeAccounts(QString *error);
    bool seedAccount(const DemoAccount &account);
    bool addGroupBundles(QString *error);
    bool seedRosters();
    bool writeDeployment(QString *error);
    // The demo channel's article and the demo bot's page (tessaly_demo.lib.lua).
    bool startDemoPages(QString *error);
    void serveDemoArticle();
    QByteArray desktopLogin(const HttpTestServer::Request &request);
    // ---- the sign-in roads of the application server beside the desktop login ----
    // "/app/get_user": the account behind an Orvo ID, for the directory login.
    QByteArray directoryLookup(const HttpTestServer::Request &request) const;
    // "/app/reset_pwd_req" and "/app/reset_pwd_submit": a new password proved by a code.
    QByteArray passwordReset(const HttpTestServer::Request &request);
    QByteArray passwordResetSubmit(const HttpTestServer::Request &request);
    struct PasswordReset {
        QString user; // empty until a code was sent
        QString code;
    };
    QMap<QString, PasswordReset> m_resets; // by request id
    // The demo account of that name, else null.
    DemoAccount *demoAccount(const QString &user);
    // The Orvo ID a new demo account starts with: its nickname's letters and its number.
    static QString demoOrvoId(const DemoAccount &account);
    // ---- end of the sign-in roads
    QString folder() const;
    // The pictures of the top articles and the workspace applications, as objects of the
    // object store in `objects` (the store reads its folder at start); the pages the
    // workspace applications open.
    void seedDemoPictures(const QString &objects);
    void serveWorkspacePages();
    // The QR codes of group, channel and bot profiles ("/app/get_qr_code").
    void serveQrCodes();
    // The chat wallpapers' list ("/wallpaper.json"), whose pictures the store holds.
    void serveWallpapers();
    // ---- an account at scale ----
    bool seedContacts();
    static QString seededContact(int index);
    bool seedChats();
    // ---- end of an account at scale ----

    Options m_options;
    std::function<void(const QString &)> m_print;
    TestCertificates m_certificates;
    std::unique_ptr<ProsodyServer> m_prosody;
    std::unique_ptr<AppServerStandIn> m_app;
    std::unique_ptr<ObjectStoreServer> m_store;
    std::unique_ptr<HttpTestServer> m_pages; // plain HTTP: the demo bot's page
    QList<DemoAccount> m_accounts;
    bool m_newAccounts = false;

    // ---- Updates ----
public:
    // The faults a package can be served with (Options::offerUpdateFault).
    static const QStringList &updateFaults();

private:
    // Makes the signing key, signs the packages and serves them with the check's answer.
    bool offerUpdate(QString *error);
    QByteArray updateCheckAnswer(const HttpTestServer::Request &request) const;
    QString updateKeyFile() const;
    QString m_updateUrl;     // the package the check names
    QByteArray m_updateText; // the offered version's text, "2.2.19"
};

} // namespace TestServers
