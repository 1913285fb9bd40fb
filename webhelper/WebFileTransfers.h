#pragma once

// The plain-file transfers that web downloads run on, as the web-download history needs
// them. The cloud-file layer provides the real one; tests install a double.
//
// A transfer may report from inside the call that starts or cancels it (an empty target
// path fails at once; a cancel reports a last progress with done set), so callers hold no
// lock of theirs across these calls.

#include <QString>

class WebFileTransferSink {
public:
    virtual ~WebFileTransferSink() = default;
    virtual void _downloadOffset(QString key, qint32 offset, qint32 total) = 0;
    // `path` is where the file now lies; empty for a cancelled transfer.
    virtual void _downloadFinished(QString key, QString path) = 0;
    virtual void _downloadFailed(QString key) = 0;
};

class WebFileTransfers {
public:
    virtual ~WebFileTransfers() = default;
    // Starts the transfer of `key` from `url` to `path`, or attaches `sink` to the one the
    // key still holds.
    virtual void start(const QString &key, const QString &url, const QString &path,
                       WebFileTransferSink *sink) = 0;
    // Cancels the key's transfer, if any.
    virtual void cancel(const QString &key) = 0;
    // Lets go of the key's ended transfer, so that the next start downloads afresh.
    virtual void release(const QString &key) = 0;
};
