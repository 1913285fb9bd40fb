#pragma once

// What the About box and the upgrade boxes use of the rest of the program: the application
// object's update road (its state, its signals, a check, a local package in test mode), the
// test-mode switch, quitting, the network probe, the session's connection and the product
// texts of the server configuration, and the opening of the help page. The application's
// own implementation is used unless another is set (tests set a recording double).
//
// User-interface thread only.

#include <QObject>
#include <QString>

#include <functional>

class BoxUpdates : public QObject {
    Q_OBJECT

public:
    // 0 nothing, 1 downloading, 2 an update is ready.
    virtual int updatingState() const = 0;
    // While downloading: the bytes downloaded and the package's size (0 when unknown).
    virtual qint64 updatingReady() const { return 0; }
    virtual qint64 updatingSize() const { return 0; }
    virtual void startUpdateCheck(bool forceWait, bool forceCheck) = 0;
    // Test mode: unpacks a local package on a thread of its own through the same checks as a
    // downloaded one; the outcome comes back through the signals below.
    virtual void unpackLocalPackage(const QString &path) = 0;
    // Asks the application to toggle test mode (it logs and shows a tips box).
    virtual void changeTestMode() = 0;
    // Quits once (App::quit).
    virtual void quit() = 0;
    virtual bool internetAvailable() const = 0;
    virtual bool connected() const = 0;
    // The name of the service's provider (the configuration's provider, else its deployment's
    // own name) and the desktop guide address; empty when unknown.
    virtual QString providerName() const = 0;
    virtual QString guideAddress() const = 0;
    // Hands an address to the system's browser (http, https, ftp, mailto only); `done` learns
    // later, on this thread, whether a browser took it.
    virtual void openAddress(const QString &url, std::function<void(bool opened)> done) = 0;

    // The title bar's restart (restartForUpdate) with this state and this quit.
    void restart();

signals:
    void updateChecking();
    void updateLatest();
    void updateDownloading(qint64 ready, qint64 total);
    void updateReady();
    void updateFailed();
    void internetStateChange(bool available);
};

// The set one, else the application's. The setter returns the one set before (null for the
// application's); null restores the application's.
BoxUpdates *boxUpdates();
BoxUpdates *setBoxUpdates(BoxUpdates *updates);

// One byte count as megabytes with one decimal, truncated, never rounded: "1.5".
QString updateMegabytes(qint64 bytes);
// "Downloading update {ready} / {total} MB...".
QString updateProgressText(qint64 ready, qint64 total);
