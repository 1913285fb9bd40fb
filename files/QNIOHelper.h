#pragma once

// Builders of multipart form bodies for the cloud stores. The network layer chooses the
// boundary; a body must live until its reply has finished (give it the reply as parent).

#include <QByteArray>
#include <QMap>
#include <QString>

class QFile;
class QHttpMultiPart;

class QNIOHelper {
public:
    // A form header's parameter value in quotes, without quotes or line breaks of its own.
    static QString quotedParameter(QString value);

    // The store's form upload: parts "token", "key", each extra, and "file" streamed from the
    // open file, named after the key. Null when the file is null or not open.
    static QHttpMultiPart *createPutFileMultiPart(const QString &token, QFile *file,
                                                  const QString &key,
                                                  const QMap<QString, QString> &extras = {});
    // The same with the file's bytes in memory and its own file name.
    static QHttpMultiPart *createPutDataMultiPart(const QString &token, const QByteArray &data,
                                                  const QString &key, const QString &fileName,
                                                  const QMap<QString, QString> &extras = {});

    // One part, form-data; name="file"; filename="<fileName>", holding the bytes.
    static QHttpMultiPart *createBasicMultiPart(const QByteArray &data, const QString &fileName);
    // The same part streamed from the file; null when the file is null or not open.
    static QHttpMultiPart *createBasicPutFileMultiPart(QFile *file, const QString &fileName);
};
