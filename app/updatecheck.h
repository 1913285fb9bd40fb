#pragma once

// The application object's question to the application server: is there a newer package?
// Asked after every server discovery and login, and otherwise 8 to 16 hours after the last
// check (the time persisted in the local settings, so the schedule holds across restarts).
// A package named in the answer goes to the download road of ApplicationUpdates; the state
// it reports (0 none, 1 downloading, 2 ready) is that road's. Everything here lives on the
// user-interface thread.
//
// The request is an HTTPS GET on a network manager of its own, verified (trusted chain and
// host name, TLS 1.2 or later, the deployment's extra authorities), never through a proxy;
// the session's access token goes only in it, to the application server. It also gives the
// download road the session's token and application server host, taken here on the
// user-interface thread, since the downloader asks for them from its own thread.

#include "app/ApplicationUpdates.h"
#include "core/types.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <functional>

class Application;
class DeploymentFile;
class QRandomGenerator;

class UpdateCheck : public QObject, public UpdateSession {
    Q_OBJECT

public:
    static constexpr int32 kCheckPeriodSec = 28800; // 8 hours, plus up to 8 more at random
    static constexpr int kDefaultReplyTimeoutMs = 60000;

    UpdateCheck(Application *application, ApplicationUpdates *updates);
    ~UpdateCheck() override;

    // Where the random part of each delay comes from (null: the global generator).
    void setRandomGenerator(QRandomGenerator *generator);
    // Where the session's access token is read (unset: the session manager's).
    void setTokenSource(std::function<QString()> source) { _tokenSource = std::move(source); }
    // How long a check may wait for its answer before it counts as failed.
    void setReplyTimeout(int ms) { _replyTimeoutMs = ms; }

    // Stops an outstanding check and a running download; a ready package stays ready.
    void stopUpdate();
    QString releaseNotes() const { return _releaseNotes; }
    bool checking() const { return _reply != nullptr; }
    // The check timer's interval in ms while it runs, else -1.
    int armedMs() const;
    // The check's address with its query, for the current server configuration.
    static QUrl checkUrl();

    // UpdateSession: what the session was when a check last went out (the downloader reads
    // it from its thread).
    QString accessToken() const override;
    QString applicationServerHost() const override;

    // The query words the update service knows this client by come with the deployment:
    // [update] deviceType ("Desktop"), module (the platform the program was built for,
    // "linux" or "mac", whose package is asked for), serialNumber ("Release" when the local
    // settings hold none) and currentVersion (the program's own version).
    static bool checkWords(const DeploymentFile &file, QString *error);
    static void loadWords(const DeploymentFile &file);
    static void resetWords();

public slots:
    // Decides whether a check is due and sends it, or arms the timer for when it is.
    // forceWait: the update folder is not looked at; forceCheck: sent even when not due.
    void startUpdateCheck(bool forceWait = false, bool forceCheck = false);
    void updateGotCurrent();
    void updateFailedCurrent(QNetworkReply::NetworkError error);
    void onServerDiscoverSucceed();

private:
    void sendRequest();
    void releaseReply();
    bool packageWaitsInFolder() const;
    void takeSession();

    QPointer<Application> _application;
    QPointer<ApplicationUpdates> _updates;
    QNetworkAccessManager _network;
    QNetworkReply *_reply = nullptr;
    SingleTimer _timer;
    QRandomGenerator *_random = nullptr;
    int _replyTimeoutMs = kDefaultReplyTimeoutMs;
    QString _releaseNotes;
    std::function<QString()> _tokenSource;

    mutable QMutex _sessionMutex;
    QString _token;
    QString _host;
};
