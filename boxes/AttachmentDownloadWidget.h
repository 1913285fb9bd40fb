#pragma once

// One attachment of a poll or a review in its detail: the file name as a link, and while the
// file downloads the progress text and "Cancel Download" beside it. A click reveals the local
// copy in the file manager when there is one (also one stored in an earlier run, or the
// creator's own file), otherwise it downloads the file into the download folder (or where the
// save dialog puts it, as the settings say) and reveals it when done.
//
// The row keeps no download state: the download and the known location belong to the shared
// file record of the attachment's local key (App::normalFileData), so a later row of the same
// attachment finds the running download or the finished file. Deleting the row does not stop
// the download; the poll's or review's removal from its window does (cancelDownload of the
// record). A failed or cancelled download returns the row to idle without a message.
//
// The name comes from another member: the save path is made from its cleaned form, so it
// never leaves the download folder.
//
// User-interface thread only.

#include "files/CloudFileTypes.h"
#include "ui/widgets/twidget.h"

#include <QString>

class LinkButton;
class NormalCloudFileLoader;
class NormalFileData;
class QLabel;

class AttachmentDownloadWidget : public TWidget {
    Q_OBJECT

public:
    // `width` is not used: the detail sizes its rows.
    AttachmentDownloadWidget(QWidget *parent, const QString &url, const QString &name,
                             const QString &groupName, unsigned long long voteID, int width);

    CloudFileKey key() const { return _key; }
    // The name offered for saving.
    QString name() const { return _name; }
    void cancelDownload();

    LinkButton *nameLink() const { return _nameLink; }
    QLabel *progressLabel() const { return _progressLabel; }
    LinkButton *cancelLink() const { return _cancelLink; }

public slots:
    void onDownloadAttachment();
    void onCancelDownloadAttachment();
    void onDownloadProgress(NormalCloudFileLoader *loader);
    void onDownloadFailed(NormalCloudFileLoader *loader, bool started);

protected:
    // The review's row: its own key, default name and gap.
    AttachmentDownloadWidget(QWidget *parent, const QString &url, const QString &name,
                             const QString &localKey, const QString &defaultName, double skip);

    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void build(const QString &url, const QString &name, const QString &localKey,
               const QString &defaultName);
    void wireLoader(NormalCloudFileLoader *loader);
    void toIdle();
    // Reveals the record's known local file; false when there is none on disk.
    bool revealKnownFile();

    LinkButton *_nameLink = nullptr;
    QLabel *_progressLabel = nullptr;
    LinkButton *_cancelLink = nullptr;
    QString _url;
    QString _name;
    CloudFileKey _key;
    NormalFileData *_fileData = nullptr; // not owned: the process-wide registry keeps it
    double _skip = 0.;
};

class ReviewAttachmentDownloadWidget : public AttachmentDownloadWidget {
    Q_OBJECT

public:
    ReviewAttachmentDownloadWidget(QWidget *parent, const QString &url, const QString &name,
                                   const QString &groupName, unsigned long long reviewID,
                                   int width);
};
