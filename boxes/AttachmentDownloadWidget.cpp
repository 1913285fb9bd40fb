#include "boxes/AttachmentDownloadWidget.h"

#include "app/LinkTargets.h"
#include "app/MediaRegistries.h"
#include "app/savefilename.h"
#include "app/structs.h"
#include "boxes/GroupVoteInfo.h"
#include "core/settings.h"
#include "files/NormalCloudFileLoader.h"
#include "lang/lang.h"
#include "lang/mediatexts.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QFileInfo>
#include <QLabel>

namespace {

constexpr int kShownNameChars = 50;

} // namespace

AttachmentDownloadWidget::AttachmentDownloadWidget(QWidget *parent, const QString &url,
                                                   const QString &name, const QString &groupName,
                                                   unsigned long long voteID, int)
    : TWidget(parent), _skip(st::voteStyleSkip) {
    build(url, name, voteAttachmentLocalFileKeyFrom(groupName, voteID, url),
          lang(lng_group_vote_attachment));
}

AttachmentDownloadWidget::AttachmentDownloadWidget(QWidget *parent, const QString &url,
                                                   const QString &name, const QString &localKey,
                                                   const QString &defaultName, double skip)
    : TWidget(parent), _skip(skip) {
    build(url, name, localKey, defaultName);
}

ReviewAttachmentDownloadWidget::ReviewAttachmentDownloadWidget(QWidget *parent, const QString &url,
                                                               const QString &name,
                                                               const QString &groupName,
                                                               unsigned long long reviewID, int)
    : AttachmentDownloadWidget(parent, url, name,
                               reviewAttachmentLocalFileKeyFrom(groupName, reviewID, url),
                               lang(lng_group_review_attachment), st::reviewStyleSkip) {}

void AttachmentDownloadWidget::build(const QString &url, const QString &name,
                                     const QString &localKey, const QString &defaultName) {
    _nameLink = new LinkButton(this, name, st::btnDefLink);
    _progressLabel = new QLabel(QString(), this);
    _cancelLink = new LinkButton(this, lang(lng_context_cancel_download), st::btnDefLink);
    _url = url;
    _name = name;
    _key = CloudFileKey(localKey, url);
    if (name.size() > kShownNameChars) {
        _nameLink->setToolTip(name);
        _nameLink->setText(QStringLiteral("...") + name.right(kShownNameChars));
    }
    _progressLabel->hide();
    _cancelLink->hide();
    if (validString(url)) {
        if (!validString(_name)) _name = defaultName;
        _fileData = App::normalFileData(localKey);
        _fileData->cloudKey.second = url;
        if (_fileData->loader) wireLoader(_fileData->loader);
    }
    connect(_nameLink, &Button::clicked, this, &AttachmentDownloadWidget::onDownloadAttachment);
    connect(_cancelLink, &Button::clicked, this,
            &AttachmentDownloadWidget::onCancelDownloadAttachment);
}

void AttachmentDownloadWidget::wireLoader(NormalCloudFileLoader *loader) {
    connect(loader, &NormalCloudFileLoader::progress, this,
            &AttachmentDownloadWidget::onDownloadProgress);
    connect(loader, &NormalCloudFileLoader::failed, this,
            &AttachmentDownloadWidget::onDownloadFailed);
}

bool AttachmentDownloadWidget::revealKnownFile() {
    const QString path = _fileData->location.fname;
    if (!validString(path) || !QFileInfo(path).isFile()) return false;
    App::showReceivedInFolder(path);
    return true;
}

void AttachmentDownloadWidget::onDownloadAttachment() {
    if (!_fileData) return;
    if (validString(_fileData->already(false, true)) && revealKnownFile()) return;
    if (validString(_fileData->already(true, false)) && revealKnownFile()) return;
    const QString path =
        App::saveFileName(lang(lng_save_file), QString(), QStringLiteral("doc"), _name, false);
    _fileData->save(path, [this](NormalCloudFileLoader *loader) { wireLoader(loader); });
}

void AttachmentDownloadWidget::toIdle() {
    _progressLabel->clear();
    _progressLabel->hide();
    _cancelLink->hide();
}

void AttachmentDownloadWidget::onDownloadProgress(NormalCloudFileLoader *loader) {
    if (!loader) return;
    if (loader->done()) {
        _progressLabel->hide();
        _cancelLink->hide();
        if (_fileData) {
            _fileData->finish();
            if (validString(_fileData->location.fname))
                App::showReceivedInFolder(_fileData->location.fname);
        }
        return;
    }
    _progressLabel->setText(
        formatDownloadText(qMax(loader->currentOffset(), 0), qMax(loader->fullSize(), 0)));
    _progressLabel->adjustSize();
    if (_progressLabel->isHidden()) _progressLabel->show();
    if (_cancelLink->isHidden()) _cancelLink->show();
    const QPoint label(int(_nameLink->x() + _nameLink->width() + _skip),
                       (height() - _progressLabel->height()) / 2);
    if (_progressLabel->pos() != label) _progressLabel->move(label);
    const QPoint cancel(int(label.x() + _progressLabel->width() + _skip),
                        (height() - _cancelLink->height()) / 2);
    if (_cancelLink->pos() != cancel) _cancelLink->move(cancel);
}

void AttachmentDownloadWidget::onDownloadFailed(NormalCloudFileLoader *loader, bool) {
    if (loader) toIdle();
}

void AttachmentDownloadWidget::onCancelDownloadAttachment() {
    cancelDownload();
    toIdle();
}

void AttachmentDownloadWidget::cancelDownload() {
    if (_fileData) _fileData->cancel(false);
}

void AttachmentDownloadWidget::paintEvent(QPaintEvent *) {}

void AttachmentDownloadWidget::resizeEvent(QResizeEvent *) {
    _nameLink->move(0, (height() - _nameLink->height()) / 2);
    const int labelX = int(_nameLink->x() + _nameLink->width() + _skip);
    _progressLabel->move(labelX, (height() - _progressLabel->height()) / 2);
    _cancelLink->move(int(labelX + _progressLabel->width() + _skip),
                      (height() - _cancelLink->height()) / 2);
}
