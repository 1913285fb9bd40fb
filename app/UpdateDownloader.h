#pragma once

#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>

class QThread;

// Downloads one update package into the update folder "zupdates/" on a thread of its own,
// then unpacks it. Progress, completion and failure go to updateServices(); a redirect
// (301, 302) is handed to a new downloader. One plain GET of the whole file, never resumed.
class UpdateDownloader : public QObject {
    Q_OBJECT

public:
    // Moves itself to `thread` (whose start starts the download) and prepares the package
    // file: other plain files of the update folder and a leftover of the same name are deleted.
    UpdateDownloader(QThread *thread, const QString &url);
    ~UpdateDownloader() override;

    // Test mode: unpack this local package instead of downloading.
    void setOutputFileName(const QString &path);

    qint32 ready();
    qint32 size();

    // The package file's name for a URL: the last path segment (before any query) cleaned
    // to [a-zA-Z0-9_-], else "zupdate-<random>".
    static QString packageFileName(const QString &url);
    // Deletes the whole update folder.
    static void clearAll();

public slots:
    void start();
    void partMetaGot();
    void partFinished(qint64 received, qint64 total);
    void partFailed(QNetworkReply::NetworkError error);
    void sendRequest();

private slots:
    void partEnded();

private:
    void initOutput();
    void fatalFail();
    void unpackUpdate();
    // Handles a status seen on the current reply; false when the reply was let go.
    bool checkStatus();
    bool appendReceived();
    void releaseReply();

    QString _packageUrl;
    QNetworkAccessManager _networkManager;
    QNetworkReply *_currentReply = nullptr;
    qint32 _receivedBytes = 0;
    qint32 _totalBytes = 0;
    QFile _packageFile;
    QMutex _progressMutex;
    QString _localPackagePath;
};
