#pragma once

// A new picture for the own profile or for a group: the picture and a thumbnail are written
// as JPEG files into the account's folder, uploaded together as one avatar upload, and when
// both are stored the server is told their addresses. The change is registered per peer
// while it is pending; a cancel (the settings page, the group profile) removes the
// registration, and the upload that ends afterwards then changes nothing on the server.
// Lives on the user-interface thread, as the upload front end's reports do.

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class PhotoUpload : public QObject {
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 320;

    // Results are handed on through `context` (the application object): nothing runs once
    // it is gone.
    explicit PhotoUpload(QObject *context);

    void uploadProfilePhoto(const QImage &image, const QString &peer);
    void regPhotoUpdate(const QString &peer, const QString &thumbName, const QString &fullName);
    void cancelPhotoUpdate(const QString &peer);
    bool photoUpdatePending(const QString &peer) const { return _pending.contains(peer); }
    // Tells the server the stored picture of a registered peer (a user: full picture and
    // thumbnail; a group: the full picture), then forgets the registration. Nothing while
    // disconnected (the registration stays) or when the change was cancelled.
    void photoUpdated(const QString &peer, const QString &fullKey, const QString &thumbKey,
                      qulonglong totalSize);

    // The thumbnail of a picture: scaled to fit 320 x 320 when larger, else as it is.
    static QImage thumbnail(const QImage &full);
    // The folder the files are written to: the account's, else the working folder's cache.
    static QString photoFolder();

private:
    QPointer<QObject> _context;
    // Peer -> (thumbnail file name, full picture file name).
    QMap<QString, QPair<QString, QString>> _pending;
};
