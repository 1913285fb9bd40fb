#pragma once

// The receiver of a collected log archive's upload result: the main content, which on
// success deletes the archive and reports the collection to the server. It registers itself
// while it exists; without one, no archive is uploaded.

#include "files/CloudFileCallBack.h"

#include <QObject>

class LogsUploadOwner : public QObject, public CloudFileCallBack {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void onLogsSent(CloudFileResult result, QString path, CloudFileKey key,
                            QString storedKey) = 0;
};

// The registered owner, or null; not owned. The setter returns the one it replaces.
LogsUploadOwner *logsUploadOwner();
LogsUploadOwner *setLogsUploadOwner(LogsUploadOwner *owner);
