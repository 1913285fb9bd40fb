#pragma once

// One download of the list: the display values and texts made from the main program's list
// and progress entries (the JSON of the web-download history). The texts a row shows are
// prepared when the data changes, not when the row is painted.

#include "webhelper/lanternix/ModelItem.h"

#include <QFontMetrics>
#include <QString>

#include <optional>

class QJsonObject;
class QPixmap;

// n bytes as "%1.%2 %3" in B, KB, MB or GB, cut (never rounded) to one decimal.
QString formatFileSize(quint64 bytes);

class ModelItemFile : public ModelItemBase {
public:
    // The values of the web-download history.
    enum ModelItemStatus {
        StatusNew = 0,
        StatusDownloading = 1,
        StatusFinished = 2,
        StatusFailed = 3
    };

    explicit ModelItemFile(const QString &key);

    int itemType() const override { return FileItem; }
    quint64 sortValue() const override { return _createTime; }

    // Applies a list or progress entry of this item's key; an entry of another key changes
    // nothing, and a member the entry lacks leaves its field.
    void fromJson(const QJsonObject &entry);
    // The same for an entry whose key the caller has matched already.
    void applyEntry(const QJsonObject &entry);

    void setName(const QString &name);
    void setCreateTime(quint64 time) { _createTime = time; }
    void setUpdateTime(quint64 time) { _updateTime = time; }
    void setFileSize(quint64 bytes);
    void setStatus(int status) { _status = status; }
    void setDownloadOffset(quint64 bytes);
    void setFileExists(bool exists);

    QString key() const { return _key; }
    QString name() const { return _name; }
    quint64 createTime() const { return _createTime; }
    quint64 updateTime() const { return _updateTime; }
    quint64 fileSize() const { return _fileSize; }
    int status() const { return _status; }
    quint64 downloadOffset() const { return _downloadOffset; }
    bool fileExists() const { return _fileExists; }
    // The file-type image of the helper's image store; none until a name is set.
    QPixmap *icon() const { return _icon; }
    QString fileSizeText() const { return _fileSizeText; }
    float downloadPercent() const { return _downloadPercent; }
    QString downloadOffsetText() const { return _downloadOffsetText; }

    // The name shortened to fit `width` pixels: its head, "..." and its last five characters
    // (so the ending stays visible); kept until the name, the width or the metrics change.
    QString nameText(int width, const QFontMetrics &metrics);

private:
    const QString _key;
    QString _name;
    QString _elidedName;
    int _elidedWidth = 0;
    // None until a shortened name was made.
    std::optional<QFontMetrics> _elidedMetrics;
    quint64 _createTime = 0;
    quint64 _updateTime = 0;
    quint64 _fileSize = 0;
    int _status = StatusNew;
    quint64 _downloadOffset = 0;
    bool _fileExists = true;
    QPixmap *_icon = nullptr;
    QString _fileSizeText;
    float _downloadPercent = 0;
    QString _downloadOffsetText;
};
