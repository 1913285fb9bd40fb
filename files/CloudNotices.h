#pragma once

#include <QString>

namespace cloudFile {

// Where the transmitters tell the application that the server refused an upload. The
// application object provides it at start.
class CloudNotices {
public:
    virtual ~CloudNotices() = default;
    virtual void cloudDiskFull() = 0;
    virtual void uploadFileError(const QString &text) = 0;
    virtual void groupUploadFileError(const QString &text) = 0;
};

CloudNotices *cloudNotices();
CloudNotices *setCloudNotices(CloudNotices *notices);

} // namespace cloudFile
