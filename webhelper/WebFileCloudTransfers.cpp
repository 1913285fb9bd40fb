/*
 * Runs one cloud loader per key and passes its reports to a sink. start makes a loader or rejoins
 * a running one, attach wires its signals, and drop is the shared way out of the table for
 * finishing, cancel and release. A failure report alone leaves the loader in the table.
 */
#include "webhelper/WebFileCloudTransfers.h"

#include "files/CloudFileTypes.h"
#include "files/NormalCloudFileLoader.h"

WebFileCloudTransfers::~WebFileCloudTransfers() {
    for (const QPointer<NormalCloudFileLoader> &loader : qAsConst(loaders)) {
        if (!loader) continue;
        // Silenced before the delete, so nothing it reports while ending reaches a sink.
        loader->disconnect(this);
        delete loader.data();
    }
}

void WebFileCloudTransfers::start(const QString &key, const QString &url, const QString &path,
                                  WebFileTransferSink *sink) {
    if (NormalCloudFileLoader *running = loaders.value(key)) {
        if (!running->done()) {
            attach(running, key, sink);
            return;
        }
        drop(key);
    }
    auto *loader = new NormalCloudFileLoader(key, url, path, DocumentFileLocation);
    loaders.insert(key, loader);
    attach(loader, key, sink);
    // An empty path fails inside this call; the history is ready for that.
    loader->start();
}

void WebFileCloudTransfers::attach(NormalCloudFileLoader *loader, const QString &key,
                                   WebFileTransferSink *sink) {
    // Removes the previous sink's connections; without this a rejoined loader would report twice.
    loader->disconnect(this);
    connect(loader, &NormalCloudFileLoader::progress, this,
            [this, key, sink](NormalCloudFileLoader *from) {
                if (!from->done()) {
                    sink->_downloadOffset(key, from->currentOffset(), from->fullSize());
                    return;
                }
                // drop disconnects this very lambda, whose captures may go with it, so what is
                // needed afterwards is copied first. Dropping before the report leaves the key
                // free for a new start from the sink.
                const QString path = from->filePath(), ended = key;
                WebFileTransferSink *const to = sink;
                drop(ended);
                to->_downloadFinished(ended, path);
            });
    connect(loader, &NormalCloudFileLoader::failed, this,
            [key, sink](NormalCloudFileLoader *, bool) { sink->_downloadFailed(key); });
}

void WebFileCloudTransfers::cancel(const QString &key) {
    NormalCloudFileLoader *loader = loaders.value(key);
    if (!loader) return;
    // The loader reports its end (done, no path) from inside the cancel.
    loader->cancel();
    // Finds nothing when the report inside the cancel has already dropped the key.
    drop(key);
}

void WebFileCloudTransfers::release(const QString &key) { drop(key); }

void WebFileCloudTransfers::drop(const QString &key) {
    const QPointer<NormalCloudFileLoader> loader = loaders.take(key);
    if (!loader) return;
    // It may be reporting right now: it goes, silent, once its report is over.
    loader->disconnect(this);
    loader->deleteLater();
}
