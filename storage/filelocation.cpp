#include "storage/filelocation.h"

#include <QFileInfo>

namespace {

constexpr qint64 kMaxLocationSize = qint64(1) << 31;

} // namespace

FileLocation::FileLocation(StorageFileType type, const QString &path) : type(type) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.size() >= kMaxLocationSize) return;
    fname = path;
    modified = info.lastModified();
    size = int32(info.size());
}

bool FileLocation::check() const {
    if (fname.isEmpty()) return false;
    const QFileInfo info(fname);
    return info.exists() && info.size() < kMaxLocationSize && info.lastModified() == modified &&
           info.size() == size;
}
