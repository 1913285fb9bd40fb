/*
 * Uploads one picked file from its row in a form and keeps the outcome in _keys, which keys()
 * hands out as a copy. The constructor gives the file to the cloud file manager, and from then on
 * the row reacts: progress reports rewrite the byte count, and the result sets the state, stores
 * the URL on success and removes the count. Both handlers first compare the upload id with the
 * row's own. Destroying the row cancels its upload, so an owner that drops a row has nothing else
 * to clean up.
 */
#include "boxes/CreateUploadFileWidget.h"

#include "app/AppResources.h"
#include "core/settings.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "lang/mediatexts.h"
#include "session/login/sessionstate.h"
#include "session/message/ClientIdentity.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace {

// The time-out and tries every file upload of the program passes.
constexpr uint16 kUploadTimeout = 20864;
constexpr uint16 kUploadTries = 3;

void colourLabel(QLabel *label, const QColor &colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// The initialisers run in the order of the members, so name is ready when key is built from it.
// Path "/tmp/a/photo.png" with id "u17" gives name "photo.png" and key ("u17", "u17photo.png"); a
// path without a slash is its own name.
CreateUploadFileWidget::CreateUploadFileKeys::CreateUploadFileKeys(const QString &uploadId,
                                                                   const QString &path)
    : path(path), name(path.split(QLatin1Char('/')).last()), key(uploadId, uploadId + name) {}

CreateUploadFileWidget::CreateUploadFileWidget(QWidget *owner, const QString &path)
    : TWidget(owner),
      _keys(Xmpp::clientMsgUniqueId() + QString::number(QDateTime::currentMSecsSinceEpoch()), path),
      _name(new QLabel(_keys.name, this)),
      _progress(new QLabel(this)),
      _close(new ImageButton(this, App::whiteCloseIcon()->scaledToWidth(
                                       int(st::deleteUploadFileIconSize) * (cRetina() ? 2 : 1),
                                       Qt::SmoothTransformation))) {
    // Plain text keeps a file name that contains markup characters from being drawn as rich text.
    _name->setTextFormat(Qt::PlainText);
    _name->setMaximumWidth(int(st::voteStyleCreateUploadFileWidth));
    _name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _name->setToolTip(path.toHtmlEscaped());
    colourLabel(_name, st::mediaInColor->color);
    _name->adjustSize();
    connect(_close, &Button::clicked, this, &CreateUploadFileWidget::onClose);
    if (CloudFileManager *manager = fileManager()) {
        (void)manager->upload(Xmpp::selfName(), _keys.key, path,
                              fileResultCallback(&CreateUploadFileWidget::onFileUploaded), false,
                              QString(), kUploadTimeout, kUploadTries);
        connect(manager, &CloudFileManager::onProgress, this,
                &CreateUploadFileWidget::onUploadProgress);
    }
    _size = QFileInfo(path).size();
    _progress->setText(formatDownloadText(0, _size));
    _progress->adjustSize();
    // The explicit show matters to resizeEvent(), which tests isHidden() to decide whether the
    // count takes up room in the row.
    _progress->show();
    _close->show();
}

CreateUploadFileWidget::~CreateUploadFileWidget() { cancel(); }

void CreateUploadFileWidget::cancel() {
    if (CloudFileManager *manager = fileManager()) manager->cancel(_keys.key);
}

void CreateUploadFileWidget::onClose() { emit closed(); }

void CreateUploadFileWidget::placeClose(int afterX) {
    const QPoint at(int(afterX + st::voteStyleSkip), (height() - _close->height()) / 2);
    if (_close->pos() != at) _close->move(at);
}

void CreateUploadFileWidget::onUploadProgress(CloudFileKey key, int32 ready) {
    // The manager's progress signal reaches every connected row, so a report for another file must
    // be dropped here.
    if (key.first != _keys.key.first) return;
    // Clamps the report to the range 0 to _size: with a size of 500, a report of -1 shows 0 and
    // one of 700 shows 500.
    _progress->setText(formatDownloadText(qMin<qint64>(qMax(ready, 0), _size), _size));
    _progress->adjustSize();
    placeClose(_progress->x() + _progress->width());
}

QString CreateUploadFileWidget::normalisedUrl(const QString &url) {
    // A result that starts with "http" and has a slash counts as a complete URL and is only
    // encoded, a space becoming %20. Anything else is treated as a store key; without a factory it
    // is encoded as it stands.
    if (url.startsWith(QLatin1String("http")) && url.contains(QLatin1Char('/')))
        return QString::fromLatin1(QUrl(url, QUrl::TolerantMode).toEncoded(QUrl::FullyEncoded));
    if (cloudFile::CloudFileTransmitterFactory *factory = cloudFile::cloudFileTransmitterFactory())
        return QString::fromLatin1(factory->urlFromKey(url, 3).toEncoded(QUrl::FullyEncoded));
    return QString::fromLatin1(QUrl(url, QUrl::TolerantMode).toEncoded(QUrl::FullyEncoded));
}

void CreateUploadFileWidget::onFileUploaded(CloudFileResult result, QString, CloudFileKey key,
                                            QString url) {
    if (key.first != _keys.key.first) return;
    // Zero means success; with any other result the URL stays empty.
    if (result != 0) {
        _keys.state = -1;
        colourLabel(_name, Qt::red);
    } else {
        _keys.state = 1;
        _keys.url = normalisedUrl(url);
        colourLabel(_name, Qt::black);
    }
    _progress->clear();
    _progress->hide();
    placeClose(_name->x() + _name->width());
}

void CreateUploadFileWidget::paintEvent(QPaintEvent *) {}

void CreateUploadFileWidget::resizeEvent(QResizeEvent *) {
    _name->move(0, (height() - _name->height()) / 2);
    int x = int(_name->x() + _name->width() + st::voteStyleSkip);
    // isHidden() reports only an explicit hide, so the count keeps its place even while the row
    // itself is not on screen yet.
    if (!_progress->isHidden()) {
        _progress->move(x, (height() - _progress->height()) / 2);
        x = int(_progress->x() + _progress->width() + st::voteStyleSkip);
    }
    _close->move(x, (height() - _close->height()) / 2);
}
