#pragma once

// Loads the bytes of a cloud image: from the file recorded for it when that file is still
// there, otherwise from the cloud store into a new file of the user folder, which is then
// recorded. The picture is decoded on first demand. Owners poll done() after the main
// window's imageLoaded. Two pictures of one image (an article's cover in the channel and in
// a chat it was shared to) load it once: the file manager takes one download of a key at a
// time, so the second loader takes the file the first one records.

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

    // Also takes the file of the load of the same key that another loader runs, once it is
    // recorded (or starts a download of its own once that load ended without one).
    bool done();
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
    // The key's download was another loader's when this one would have asked for it.
    bool _sharedLoad = false;
    int32 _localStatus = LocalNotTried;
    QByteArray _bytes;
    QPixmap _picture;
    QByteArray _imageFormat;
};
