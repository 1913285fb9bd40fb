#pragma once

// Where the downloads of media records report: the main content's slots that finish a video,
// document or voice download and open, play or retry it. The main content registers itself
// when it is made; while none is registered a download runs unobserved and its record keeps
// the downloader until the next save or cancel.
//
// User-interface thread only.

#include "files/CloudFileTypes.h"

#include <QObject>
#include <QString>

class OrvoCloudFileDownloader;

namespace App {

class MediaDownloadReceiver : public QObject {
    Q_OBJECT

public:
    ~MediaDownloadReceiver() override;

public slots:
    virtual void videoLoadProgress(OrvoCloudFileDownloader *loader) = 0;
    virtual void videoLoadFailed(OrvoCloudFileDownloader *loader, bool started,
                                 CloudFileResult result) = 0;
    virtual void documentLoadProgress(OrvoCloudFileDownloader *loader) = 0;
    virtual void documentLoadFailed(OrvoCloudFileDownloader *loader, bool started,
                                    CloudFileResult result) = 0;
    virtual void onAudioDownloadSucceed(QString id) = 0;
    virtual void onAudioDownloadProgress(QString id, qulonglong received, qulonglong total) = 0;
    virtual void onAudioDownloadFailed(QString id) = 0;
};

// The registered receiver, or null. Not owned; the setter returns the one it replaces.
MediaDownloadReceiver *mediaDownloadReceiver();
MediaDownloadReceiver *setMediaDownloadReceiver(MediaDownloadReceiver *receiver);

} // namespace App
