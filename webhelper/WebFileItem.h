#pragma once

// One web-download record: what the helper's page asked to download, where it went and how
// far it got, with its stored JSON and the two JSON forms the helper reads.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

enum WebFileItemStatus {
    WebFileItemStatusNew = 0,
    WebFileItemStatusDownloading = 1,
    WebFileItemStatusFinished = 2,
    WebFileItemStatusFailed = 3,
};

class WebFileItem : public QObject {
public:
    explicit WebFileItem(const QString &key);
    ~WebFileItem() override;

    QString key() const { return _key; }
    QString name() const { return _name; }
    quint64 createTime() const { return _createTime; }
    quint64 updateTime() const { return _updateTime; }
    QString url() const { return _url; }
    QString savedPath() const { return _savedPath; }
    quint64 fileSize() const { return _fileSize; }
    int status() const { return _status; }
    bool forceCover() const { return _forceCover; }
    quint64 downloadOffset() const { return _downloadOffset; }

    void setKey(const QString &key) { _key = key; }
    void setName(const QString &name) { _name = name; }
    void setCreateTime(quint64 time) { _createTime = time; }
    void setUpdateTime(quint64 time) { _updateTime = time; }
    void setUrl(const QString &url) { _url = url; }
    void setSavedPath(const QString &path) { _savedPath = path; }
    void setFileSize(quint64 size) { _fileSize = size; }
    void setStatus(int status) { _status = status; }
    void setForceCover(bool force) { _forceCover = force; }
    void setDownloadOffset(quint64 offset) { _downloadOffset = offset; }

    // The stored form: compact JSON of the seven stored fields (the key is not inside).
    QByteArray toJson() const;
    // Reads the stored form back; what is missing or not JSON reads as empty or 0.
    void fromJson(const QByteArray &json);

    // The list entry and the progress entry sent to the helper.
    QJsonObject toWebObj() const;
    QJsonObject toDownloadOffsetObj() const;

private:
    bool fileExists() const;

    QString _key;
    QString _name;
    quint64 _createTime = 0;
    quint64 _updateTime = 0;
    QString _url;
    QString _savedPath;
    quint64 _fileSize = 0;
    int _status = WebFileItemStatusNew;
    bool _forceCover = false;
    quint64 _downloadOffset = 0;
};

// The history's store holds each value (a record's stored form, the list of keys) as the stream
// form of a variant. Reading gives an invalid variant for bytes that are not exactly one byte
// array or one string list.
QByteArray webFileStoreBytes(const QVariant &value);
QVariant webFileStoreValue(const QByteArray &bytes);
