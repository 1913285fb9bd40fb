#pragma once

// The types every cloud transfer shares: the key a task is registered under, the outcome it
// reports, and the interface through which the requester receives that outcome.

#include "core/types.h"

#include <QMetaType>
#include <QPair>
#include <QString>

// first: the requester's identifier of the item; second: the object's key in the store (for
// a download possibly a whole address, for a dump its file name).
typedef QPair<QString, QString> CloudFileKey;

enum CloudFileResult : int {
    CloudFileSucceed = 0,
    CloudFileNotFound = 1,
    CloudFileLocalFileFailed = 2,
    CloudFileDownloadFailed = 3,
    CloudFileOutputFailed = 4,
    CloudFileUploadFailed = 5,
    CloudFileEncryptionFailed = 6,
};

// The kind of media a loader serves; the loaders treat every kind alike.
typedef uint32 LocationType;
constexpr LocationType DocumentFileLocation = 0x4E45ABE9U;
constexpr LocationType VideoFileLocation = 0x3D0364ECU;

// Called once with the outcome of a transfer; a cancelled transfer calls nothing.
class FileAbstractResultHandler {
public:
    virtual void operator()(CloudFileResult result, QString path, CloudFileKey key,
                            QString text) const = 0;
    virtual ~FileAbstractResultHandler() = default;
};

Q_DECLARE_METATYPE(CloudFileKey)
Q_DECLARE_METATYPE(CloudFileResult)
