#pragma once

// The helper's download history pane: the files the main program downloaded for the pages,
// grouped by day, with a footer that clears the history, or a picture and a text while the
// history is empty. The pane keeps no history of its own: it asks the main program for the
// list and, every second while something downloads, for the progress of the running files,
// and applies the answers. Only the answer to the newest list or progress request counts. A
// file once in the list keeps its creation time, and so its day and its place.
// Row actions and the footer go out as requests; removals reach the list only with the main
// program's answer, and only after the user confirmed them.
//
// The pane sends its requests itself, through the sender it is given; its signals tell
// observers what was sent and must not be relayed to the socket a second time.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class DownloadFileDelegate;
class DownloadFileModel;
class DownloadFileTreeFoot;
class LanternixConfirm;
class LanternixSender;
class ModelItemFile;
class ModelItemRoot;
class QJsonArray;
class QLabel;
class TreeView;

class DownloadFileTree : public QWidget {
    Q_OBJECT

public:
    explicit DownloadFileTree(QWidget *parent = nullptr);
    ~DownloadFileTree() override;

    // Where requests go and who confirms removals; without them nothing is sent or removed.
    void setSender(LanternixSender *sender) { _sender = sender; }
    void setConfirm(LanternixConfirm *confirm) { _confirm = confirm; }

    // Asks for the list.
    void toRequestFileList();

    TreeView *view() const { return _view; }
    DownloadFileTreeFoot *foot() const { return _foot; }
    DownloadFileModel *model() const { return _model; }
    DownloadFileDelegate *delegate() const { return _delegate; }
    // The empty state shows while the history is empty; the list state otherwise.
    bool showsList() const;
    // The one-second poll's timer, 0 while it is stopped.
    int pollTimerId() const { return _pollTimer; }

signals:
    void requestFileList(QString key);
    void requestFileDownloadOffsetList(QString key, QStringList fileList);
    void openFileFoler(QString fileKey);
    void redownloadFile(QString key, QString fileKey);
    void removeDownloadFile(QString key, QString fileKey);
    void removeAllDownloadFile(QString key);

public slots:
    void onRequestFileList(const QByteArray &json);
    void onRequestFileDownloadOffset(const QByteArray &json);
    void onRedownloadFile(const QString &fileKey);
    void onRemoveDownloadFile(const QString &fileKey);
    void onClearAll();
    void onRestartDownloadResponse(const QByteArray &json);
    void onRemoveHistoryResponse(const QByteArray &json);
    void onRemoveAllHistoryResponse(const QByteArray &json);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void onOpenFileFolder(const QString &fileKey);
    void applyEntries(const QJsonArray &entries, bool addNew);
    void repaintItem(ModelItemFile *item);
    void startPoll();
    void showList(bool list);
    void send(const char *name, const QString &payload);

    LanternixSender *_sender = nullptr;
    LanternixConfirm *_confirm = nullptr;
    TreeView *_view;
    DownloadFileTreeFoot *_foot;
    ModelItemRoot *_root;
    DownloadFileModel *_model;
    DownloadFileDelegate *_delegate;
    QLabel *_emptyPicture;
    QLabel *_emptyText;
    QString _pendingListKey;
    QMap<QString, ModelItemFile *> _files;
    QString _pendingProgressKey;
    int _pollTimer = 0;
    int _skip = 3;
};
