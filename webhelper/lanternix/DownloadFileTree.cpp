#include "webhelper/lanternix/DownloadFileTree.h"

#include "webhelper/lanternix/DownloadFileDelegate.h"
#include "webhelper/lanternix/DownloadFileModel.h"
#include "webhelper/lanternix/DownloadFileTreeFoot.h"
#include "webhelper/lanternix/LanternixConfigure.h"
#include "webhelper/lanternix/LanternixConfirm.h"
#include "webhelper/lanternix/LanternixSender.h"
#include "webhelper/lanternix/ModelItemFile.h"
#include "webhelper/lanternix/RequestKey.h"
#include "webhelper/lanternix/Resource.h"
#include "webhelper/lanternix/TreeView.h"
#include "webhelper/protocol/WebFrame.h"
#include "webhelper/protocol/WebProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QtDebug>

using LC = LanternixConfigure;
namespace webfile = orvo_web_protoc::orvo_web_protoc_4_webfile;

namespace {

constexpr int DownloadPollMs = 1000;
// Ticks a progress request may stay unanswered before the next one replaces it.
constexpr int DownloadPollSkips = 3;

QString downloadJson(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The answer's object when the payload is not empty and it holds every one of `keys`.
bool downloadAnswer(const QByteArray &json, std::initializer_list<const char *> keys,
                    QJsonObject *object) {
    if (json.isEmpty()) return false;
    *object = webPayloadObject(json);
    for (const char *key : keys) {
        if (!object->contains(QLatin1String(key))) return false;
    }
    return true;
}

} // namespace

DownloadFileTree::DownloadFileTree(QWidget *parent)
    : QWidget(parent),
      _view(new TreeView(this)),
      _foot(new DownloadFileTreeFoot(this)),
      _root(new ModelItemRoot()),
      _model(new DownloadFileModel(_root, this)),
      _delegate(new DownloadFileDelegate(this)),
      _emptyPicture(new QLabel(this)),
      _emptyText(new QLabel(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_view);
    layout->addWidget(_foot);
    layout->addWidget(_emptyPicture, 1, Qt::AlignHCenter | Qt::AlignBottom);
    layout->addWidget(_emptyText, 1, Qt::AlignHCenter | Qt::AlignTop);

    _foot->setFixedHeight(LC::byScale({80, 100, 120, 160}));
    _foot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_foot, &DownloadFileTreeFoot::clearAll, this, &DownloadFileTree::onClearAll);

    _view->setRootIsDecorated(false);
    _view->setIndentation(0);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setHeaderHidden(true);
    _view->setMouseTracking(true);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    connect(_view, &TreeView::openFileFoler, this, &DownloadFileTree::onOpenFileFolder);
    connect(_view, &TreeView::redownloadFile, this, &DownloadFileTree::onRedownloadFile);
    connect(_view, &TreeView::removeDownloadFile, this, &DownloadFileTree::onRemoveDownloadFile);
    _view->hide();
    _foot->hide();

    if (const QPixmap *empty = Resource::ShareInstance()->fileEmptyLog()) {
        _emptyPicture->setPixmap(*empty);
        const QSize size = (QSizeF(empty->size()) / empty->devicePixelRatio()).toSize();
        _emptyPicture->resize(size);
        _emptyPicture->setMinimumSize(size);
    }
    _emptyPicture->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    // The text comes from the main program: shown as it stands, never as markup.
    _emptyText->setTextFormat(Qt::PlainText);
    _emptyText->setText(LC::WebFileEmptyText());
    QPalette palette = _emptyText->palette();
    palette.setColor(QPalette::WindowText, QColor(99, 99, 99));
    _emptyText->setPalette(palette);
    QFont font = LC::font();
    font.setPixelSize(LC::byScale({14, 17, 21, 28}));
    _emptyText->setFont(font);
    _emptyText->adjustSize();

    _view->setModel(_model);
    _view->setItemDelegate(_delegate);
}

DownloadFileTree::~DownloadFileTree() {
    // The view lets go of the model before the tree under it goes.
    _view->setModel(nullptr);
    delete _root;
}

bool DownloadFileTree::showsList() const { return !_view->isHidden(); }

void DownloadFileTree::send(const char *name, const QString &payload) {
    if (_sender) _sender->writeWebfile(QString::fromLatin1(name), payload);
}

void DownloadFileTree::toRequestFileList() {
    _pendingListKey = newRequestKey();
    emit requestFileList(_pendingListKey);
    send(webfile::_10_getFileList, _pendingListKey);
}

void DownloadFileTree::onRequestFileList(const QByteArray &json) {
    if (json.isEmpty() || _pendingListKey.isEmpty()) return;
    const QJsonObject answer = webPayloadObject(json);
    if (webJsonString(answer, QStringLiteral("key")) != _pendingListKey) return;
    _pendingListKey.clear();
    applyEntries(answer.value(QStringLiteral("data")).toArray(), true);
    startPoll();
    if (!_root->items().isEmpty()) {
        showList(true);
        _view->expandAll();
    }
}

void DownloadFileTree::applyEntries(const QJsonArray &entries, bool addNew) {
    int keyless = 0;
    QList<ModelItemFile *> added;
    QSet<const ModelItemFile *> unplaced;
    for (const QJsonValue &value : entries) {
        QJsonObject entry = value.toObject();
        const QString key = webJsonString(entry, QStringLiteral("key"));
        if (key.isEmpty()) {
            // Not a record of the history: it could never be found or removed again.
            ++keyless;
        } else if (ModelItemFile *item = _files.value(key)) {
            // A file in the list stays under its day and in its place: a record's creation
            // time never changes, and a new one here would leave the file among others of
            // another day, out of the order the tree keeps.
            if (!unplaced.contains(item)) entry.remove(QStringLiteral("createTime"));
            item->applyEntry(entry);
            repaintItem(item);
        } else if (addNew) {
            auto *file = new ModelItemFile(key);
            file->applyEntry(entry);
            added.append(file);
            unplaced.insert(file);
            _files.insert(key, file);
        }
    }
    _model->insertItems(added);
    if (keyless > 0) qDebug("download entries without a key skipped: %d", keyless);
}

void DownloadFileTree::repaintItem(ModelItemFile *item) {
    const QModelIndex index = _model->index(item);
    if (index.isValid()) _view->update(index);
}

void DownloadFileTree::startPoll() {
    if (_pollTimer == 0) _pollTimer = startTimer(DownloadPollMs, Qt::CoarseTimer);
}

void DownloadFileTree::timerEvent(QTimerEvent *event) {
    if (event->timerId() != _pollTimer || _pollTimer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    if (!_pendingProgressKey.isEmpty() && _skip > 0) {
        --_skip;
        return;
    }
    QStringList running;
    for (auto it = _files.cbegin(); it != _files.cend(); ++it) {
        if (it.value()->status() == ModelItemFile::StatusDownloading) running << it.key();
    }
    if (running.isEmpty()) {
        killTimer(_pollTimer);
        _pollTimer = 0;
        return;
    }
    _skip = DownloadPollSkips;
    _pendingProgressKey = newRequestKey();
    emit requestFileDownloadOffsetList(_pendingProgressKey, running);
    send(webfile::_20_getDownloadOffset,
         downloadJson({{QStringLiteral("key"), _pendingProgressKey},
                       {QStringLiteral("fileList"), QJsonArray::fromStringList(running)}}));
}

void DownloadFileTree::onRequestFileDownloadOffset(const QByteArray &json) {
    if (json.isEmpty() || _pendingProgressKey.isEmpty()) return;
    const QJsonObject answer = webPayloadObject(json);
    if (webJsonString(answer, QStringLiteral("key")) != _pendingProgressKey) return;
    _pendingProgressKey.clear();
    applyEntries(answer.value(QStringLiteral("data")).toArray(), false);
}

void DownloadFileTree::onOpenFileFolder(const QString &fileKey) {
    emit openFileFoler(fileKey);
    send(webfile::_30_openFileFolder, fileKey);
}

void DownloadFileTree::onRedownloadFile(const QString &fileKey) {
    const QString key = newRequestKey();
    emit redownloadFile(key, fileKey);
    send(webfile::_50_restartDownload,
         downloadJson({{QStringLiteral("key"), key}, {QStringLiteral("fileKey"), fileKey}}));
}

void DownloadFileTree::onRestartDownloadResponse(const QByteArray &json) {
    QJsonObject answer;
    if (!downloadAnswer(json, {"key", "fileKey"}, &answer)) return;
    ModelItemFile *item = _files.value(webJsonString(answer, QStringLiteral("fileKey")));
    if (!item) return;
    item->setStatus(ModelItemFile::StatusDownloading);
    startPoll();
}

void DownloadFileTree::onRemoveDownloadFile(const QString &fileKey) {
    if (!_confirm) {
        qDebug("onRemoveDownloadFile: nobody to confirm the removal");
        return;
    }
    const QString key = newRequestKey();
    QPointer<DownloadFileTree> alive(this);
    _confirm->confirm(
        LC::WebFileRemoveTipsText(), LC::InfoDelete(), LC::InfoCancel(), [alive, key, fileKey] {
            if (!alive) return;
            emit alive->removeDownloadFile(key, fileKey);
            alive->send(
                webfile::_60_removeHistory,
                downloadJson({{QStringLiteral("key"), key}, {QStringLiteral("fileKey"), fileKey}}));
        });
}

void DownloadFileTree::onRemoveHistoryResponse(const QByteArray &json) {
    QJsonObject answer;
    if (!downloadAnswer(json, {"key", "fileKey"}, &answer)) return;
    ModelItemFile *item = _files.take(webJsonString(answer, QStringLiteral("fileKey")));
    if (!item) return;
    ModelItemBase *day = item->parentItem();
    if (day) {
        const QModelIndex dayIndex = _model->index(day);
        _model->removeRows(day->rowOf(item), 1, dayIndex);
        if (day->items().isEmpty()) _model->removeRows(dayIndex.row(), 1, QModelIndex());
    } else {
        delete item;
    }
    if (_model->rowCount() == 0) showList(false);
}

void DownloadFileTree::onClearAll() {
    if (!_confirm) {
        qDebug("onClearAll: nobody to confirm the removal");
        return;
    }
    const QString key = newRequestKey();
    QPointer<DownloadFileTree> alive(this);
    _confirm->confirm(LC::WebFileRemoveAllTipsText(), LC::InfoClean(), LC::InfoCancel(),
                      [alive, key] {
                          if (!alive) return;
                          emit alive->removeAllDownloadFile(key);
                          alive->send(webfile::_62_removeAllHistory,
                                      downloadJson({{QStringLiteral("key"), key}}));
                      });
}

void DownloadFileTree::onRemoveAllHistoryResponse(const QByteArray &json) {
    QJsonObject answer;
    if (!downloadAnswer(json, {"key"}, &answer)) return;
    if (_model->rowCount() > 0) _model->removeRows(0, _model->rowCount(), QModelIndex());
    _files.clear();
    if (_model->rowCount() == 0) showList(false);
}

void DownloadFileTree::showList(bool list) {
    _view->setVisible(list);
    _foot->setVisible(list);
    _emptyPicture->setVisible(!list);
    _emptyText->setVisible(!list);
}
