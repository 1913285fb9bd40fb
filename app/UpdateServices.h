#pragma once

#include <QString>

// What the update road needs of the application object and of the session: the update
// signals, the start of a new download for a redirect, and the account's access token with
// the host it may be sent to. The application object provides it at start; the downloader
// calls it from its own thread. Until one is installed, updates fail (nothing to tell).
class UpdateServices {
public:
    virtual ~UpdateServices() = default;

    virtual void updateDownloading(qint64 ready, qint64 total) = 0;
    virtual void updateReady() = 0;
    virtual void updateFailed() = 0;
    // Starts a new downloader (on a new thread) for `url`, replacing the one held.
    virtual void startUpdateFileDownload(const QString &url) = 0;

    // The logged-in account's access token (empty when none) and the application server's
    // host name: the token is sent only over https to that host.
    virtual QString accessToken() const = 0;
    virtual QString applicationServerHost() const = 0;
};

void setUpdateServices(UpdateServices *services);
UpdateServices *updateServices();
