#pragma once

// One attachment of a create form: the picked file uploads to the cloud store at once (plain,
// as the other members' clients download it), the row shows the bytes sent and then the name
// in black (uploaded) or red (failed); its close button removes it and cancels the upload. The
// row's result handler is guarded: a result that races the cancel of a closed row reaches
// nothing. Upload id = the client's unique id followed by the epoch milliseconds, so the same
// file picked twice uploads twice.
//
// User-interface thread only.

#include "files/CloudFileCallBack.h"
#include "files/CloudFileTypes.h"
#include "ui/widgets/twidget.h"

#include <QString>

class ImageButton;
class QLabel;

class CreateUploadFileWidget : public TWidget, public CloudFileCallBack {
    Q_OBJECT

public:
    struct CreateUploadFileKeys {
        CreateUploadFileKeys() = default;
        CreateUploadFileKeys(const QString &uploadId, const QString &path);
        QString path;
        QString name; // the last piece of the path
        QString url;  // fully encoded; empty until uploaded
        CloudFileKey key;
        int state = 0; // 0 uploading, 1 uploaded, -1 failed
    };

    CreateUploadFileWidget(QWidget *owner, const QString &path);
    ~CreateUploadFileWidget() override;

    CreateUploadFileKeys keys() const { return _keys; }
    void cancel();
    QLabel *nameLabel() const { return _name; }
    QLabel *progressLabel() const { return _progress; }

    // A result URL as the request carries it: a complete URL fully encoded, a store key made
    // into the store's URL.
    static QString normalisedUrl(const QString &url);

    void onFileUploaded(CloudFileResult result, QString path, CloudFileKey key, QString url);

signals:
    void closed();

public slots:
    void onClose();
    void onUploadProgress(CloudFileKey key, int32 ready);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeClose(int afterX);

    CreateUploadFileKeys _keys;
    QLabel *_name;
    QLabel *_progress;
    ImageButton *_close;
    qint64 _size = 0;
};
