#pragma once

// Loads the bytes of a cloud image: from the file recorded for it when that file is still
// there, otherwise from the cloud store into a new file of the user folder, which is then
// recorded. The picture is decoded on first demand. Owners poll done() after the main
// window's imageLoaded.

#include "files/CloudFileCallBack.h"

#include <QByteArray>
#include <QObject>
#include <QPixmap>

class CloudImageLoader : public QObject, public CloudFileCallBack {
    Q_OBJECT

public:
    enum LocalStatus : int32 {
        LocalNotTried = 0,
        LocalNotFound = 1,
        LocalReading = 2,
        LocalLoaded = 3,
    };

    CloudImageLoader(const QString &first, const QString &second, int32 size, bool encrypted,
                     QString head);

    void start();

    bool done() const { return _done; }
    const QByteArray &bytes() const { return _bytes; }
    // Decoded on the first call that finds bytes; null while they cannot be decoded.
    QPixmap imagePixmap();
    QByteArray imageFormat() const { return _imageFormat; }
    int32 localStatus() const { return _localStatus; }

    void cloudFileLoaded(CloudFileResult result, QString path, CloudFileKey key, QString text);

private:
    void loadLocal();
    void loadCloud();
    void finishFail();
    void readImage();
    // The key text under which the file location is recorded: "first:second".
    QString locationKey() const;

    CloudFileKey _key;
    int32 _size = 0;
    bool _encrypted = false;
    QString _head;
    bool _done = false;
    int32 _localStatus = LocalNotTried;
    QByteArray _bytes;
    QPixmap _picture;
    QByteArray _imageFormat;
};
