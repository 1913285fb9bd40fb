#include "webhelper/lanternix/ModelItemFile.h"

#include "webhelper/lanternix/Resource.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

// The four units, made once and shared.
const QString &fileSizeUnit(int index) {
    static const QString units[] = {QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
                                    QStringLiteral("GB")};
    return units[index];
}

// A JSON number as an unsigned 64-bit integer; anything else, a negative number or one out
// of range reads as 0.
quint64 fileEntryNumber(const QJsonValue &entry) {
    const double value = entry.toDouble();
    if (!(value >= 0) || value >= 18446744073709551616.0) return 0;
    return quint64(value);
}

} // namespace

QString formatFileSize(quint64 bytes) {
    quint64 v = bytes * 10;
    int unit = 0;
    if (v < 10 * 1024) {
        unit = 0;
    } else if (v < 10 * 1024 * 1024) {
        unit = 1;
        v >>= 10;
    } else if ((v >> 31) > 4) {
        unit = 3;
        v >>= 30;
    } else {
        unit = 2;
        v >>= 20;
    }
    return QString::number(v / 10) + QLatin1Char('.') + QLatin1Char(char('0' + v % 10)) +
           QLatin1Char(' ') + fileSizeUnit(unit);
}

ModelItemFile::ModelItemFile(const QString &key) : _key(key) {}

void ModelItemFile::fromJson(const QJsonObject &entry) {
    if (entry.value(QLatin1String("key")).toString() == _key) applyEntry(entry);
}

void ModelItemFile::applyEntry(const QJsonObject &entry) {
    // In this order: the percentage needs the size of the same entry, the gray icon its status.
    const QJsonValue name = entry.value(QLatin1String("name"));
    if (!name.isUndefined()) setName(name.toString());
    const QJsonValue createTime = entry.value(QLatin1String("createTime"));
    if (!createTime.isUndefined()) _createTime = fileEntryNumber(createTime);
    const QJsonValue updateTime = entry.value(QLatin1String("updateTime"));
    if (!updateTime.isUndefined()) _updateTime = fileEntryNumber(updateTime);
    const QJsonValue fileSize = entry.value(QLatin1String("fileSize"));
    if (!fileSize.isUndefined()) setFileSize(fileEntryNumber(fileSize));
    const QJsonValue status = entry.value(QLatin1String("status"));
    if (!status.isUndefined()) _status = status.toInt();
    const QJsonValue offset = entry.value(QLatin1String("downloadOffset"));
    if (!offset.isUndefined()) setDownloadOffset(fileEntryNumber(offset));
    const QJsonValue exists = entry.value(QLatin1String("fileExists"));
    if (!exists.isUndefined()) setFileExists(exists.toBool());
}

void ModelItemFile::setName(const QString &name) {
    if (name == _name) return;
    _name = name;
    _elidedName.clear();
    _icon = Resource::ShareInstance()->fileIcon(_name);
}

void ModelItemFile::setFileExists(bool exists) {
    if (exists == _fileExists) return;
    _fileExists = exists;
    if (!exists && _status == StatusFinished)
        _icon = Resource::ShareInstance()->fileGrayIcon(_name);
}

void ModelItemFile::setFileSize(quint64 bytes) {
    if (bytes == _fileSize) return;
    _fileSize = bytes;
    _fileSizeText = formatFileSize(bytes);
}

void ModelItemFile::setDownloadOffset(quint64 bytes) {
    if (bytes == _downloadOffset) return;
    _downloadOffset = bytes;
    if (_fileSize == 0) return;
    const quint64 permille = (bytes * 1000) / _fileSize;
    const int capped = permille > 1000 ? 1000 : int(permille);
    _downloadPercent = float(capped * 0.1);
    // The percentage in its shortest form: 45.3, 100, 0.5, 0.
    _downloadOffsetText = QString::number(capped / 10);
    if (capped % 10 != 0)
        _downloadOffsetText += QLatin1Char('.') + QLatin1Char(char('0' + capped % 10));
    _downloadOffsetText += QStringLiteral(" %");
}

QString ModelItemFile::nameText(int width, const QFontMetrics &metrics) {
    if (_name.size() <= 4) return _name;
    if (!_elidedName.isEmpty() && _elidedWidth == width && _elidedMetrics == metrics) {
        return _elidedName;
    }
    _elidedWidth = width;
    _elidedMetrics = metrics;
    if (metrics.horizontalAdvance(_name) <= width) {
        _elidedName = _name;
        return _elidedName;
    }
    // The tail and the dots come first in the probe, so every prefix measured holds them.
    const QString tail = _name.right(5);
    const QString probe = tail + QStringLiteral("...") + _name.left(_name.size() - 5);
    int lo = 0;
    int hi = probe.size() - 1;
    int answer = 0;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int advance = metrics.horizontalAdvance(probe.left(mid));
        if (advance < width) {
            answer = mid;
            lo = mid + 1;
        } else if (advance == width) {
            answer = mid;
            break;
        } else {
            hi = mid - 1;
            answer = mid - 1;
        }
    }
    _elidedName = _name.left(qMax(answer - 8, 0)) + QStringLiteral("...") + tail;
    return _elidedName;
}
