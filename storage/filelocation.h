#pragma once

// Where a file's local copy lies, and an image's bytes as read back from the local cache.

#include "core/types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The kind of a stored file; carried along, not interpreted by storage.
typedef uint32 StorageFileType;
// The kind every stored location carries; in a read-back record it also means "not found".
constexpr StorageFileType StorageFileUnknown = 0xaa963b05U;

struct FileLocation {
    FileLocation() = default;
    // The file at path with its modification time and size, when it exists and is smaller
    // than 2 GiB; otherwise an empty location.
    FileLocation(StorageFileType type, const QString &path);

    // Whether the file is still there with the recorded modification time and size.
    bool check() const;
    bool isEmpty() const { return fname.isEmpty(); }

    StorageFileType type = StorageFileUnknown;
    QString fname;
    QDateTime modified;
    int32 size = 0;
};

struct StorageImageSaved {
    StorageImageSaved() = default;
    StorageImageSaved(StorageFileType type, const QByteArray &data) : type(type), data(data) {}

    StorageFileType type = StorageFileUnknown;
    QByteArray data;
};
