#pragma once

// Records the results a cloud task reports, in order: a receiver of owner-bound results for
// transfer tests.

#include "files/CloudFileCallBack.h"

#include <QList>
#include <QObject>

namespace TestSupport {

class CloudResults : public QObject, public CloudFileCallBack {
public:
    struct Result {
        CloudFileResult result;
        QString path;
        CloudFileKey key;
        QString text;
    };

    QSharedPointer<FileAbstractResultHandler> handler() {
        return fileResultCallback(&CloudResults::received);
    }
    void received(CloudFileResult result, QString path, CloudFileKey key, QString text) {
        list.append({result, path, key, text});
    }

    QList<Result> list;
};

} // namespace TestSupport
