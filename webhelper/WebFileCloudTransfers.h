#pragma once

// The web downloads' transfers on the cloud file manager: one plain-file loader per record
// key, from the page's address to the chosen path. A key keeps its loader until the
// transfer finishes, is cancelled or is released; a start while it runs only attaches the
// history to it.
//
// User-interface thread only, like the loaders.

#include "webhelper/WebFileTransfers.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class NormalCloudFileLoader;

class WebFileCloudTransfers : public QObject, public WebFileTransfers {
    Q_OBJECT

public:
    WebFileCloudTransfers() = default;
    ~WebFileCloudTransfers() override;

    void start(const QString &key, const QString &url, const QString &path,
               WebFileTransferSink *sink) override;
    void cancel(const QString &key) override;
    void release(const QString &key) override;

private:
    void attach(NormalCloudFileLoader *loader, const QString &key, WebFileTransferSink *sink);
    void drop(const QString &key);

    QHash<QString, QPointer<NormalCloudFileLoader>> loaders;
};
