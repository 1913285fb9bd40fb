/*
 * Assembles multipart/form-data bodies from small part builders. The two "Put" builders start with
 * the text fields from formWithFields() and append the file part last; the two "Basic" ones hold
 * the file part alone. File contents come either from memory or from an open QFile that is read
 * while the request is being sent. The caller owns the returned body.
 */
#include "files/QNIOHelper.h"

#include <QFile>
#include <QHttpMultiPart>

namespace {

QHttpPart fieldPart(const QString &name, const QString &value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString(QStringLiteral("form-data; name=") + QNIOHelper::quotedParameter(name)));
    // Text values travel as UTF-8 in the body, where quotes and line breaks do no harm; just the
    // name goes through quotedParameter().
    part.setBody(value.toUtf8());
    return part;
}

QHttpPart filePartHeader(const QString &fileName) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString(QStringLiteral("form-data; name=\"file\"; filename=") +
                           QNIOHelper::quotedParameter(fileName)));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    return part;
}

// The extras follow "token" and "key" in the order of their names, since QMap iterates sorted by
// key.
QHttpMultiPart *formWithFields(const QString &token, const QString &key,
                               const QMap<QString, QString> &extras) {
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(fieldPart(QStringLiteral("token"), token));
    multi->append(fieldPart(QStringLiteral("key"), key));
    for (auto it = extras.constBegin(); it != extras.constEnd(); ++it)
        multi->append(fieldPart(it.key(), it.value()));
    return multi;
}

// False for a null file, a closed one, or one opened for writing only.
bool readable(QFile *file) { return file && file->isOpen() && file->isReadable(); }

} // namespace

// Quotes and line breaks would end the header parameter early: they are left out.
QString QNIOHelper::quotedParameter(QString value) {
    // A name such as a"b.txt comes out as "ab.txt", with just the outer quotes left.
    value.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QHttpMultiPart *QNIOHelper::createPutFileMultiPart(const QString &token, QFile *file,
                                                   const QString &key,
                                                   const QMap<QString, QString> &extras) {
    // Tested before anything is allocated, so a null result leaves nothing to free.
    if (!readable(file)) return nullptr;
    QHttpMultiPart *multi = formWithFields(token, key, extras);
    QHttpPart part = filePartHeader(key);
    // The part keeps a pointer to the device and does not own it: the file must stay open and
    // alive until the reply has finished.
    part.setBodyDevice(file);
    multi->append(part);
    return multi;
}

QHttpMultiPart *QNIOHelper::createPutDataMultiPart(const QString &token, const QByteArray &data,
                                                   const QString &key, const QString &fileName,
                                                   const QMap<QString, QString> &extras) {
    QHttpMultiPart *multi = formWithFields(token, key, extras);
    QHttpPart part = filePartHeader(fileName);
    part.setBody(data);
    multi->append(part);
    return multi;
}

QHttpMultiPart *QNIOHelper::createBasicMultiPart(const QByteArray &data, const QString &fileName) {
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part = filePartHeader(fileName);
    part.setBody(data);
    multi->append(part);
    return multi;
}

QHttpMultiPart *QNIOHelper::createBasicPutFileMultiPart(QFile *file, const QString &fileName) {
    if (!readable(file)) return nullptr;
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part = filePartHeader(fileName);
    // As in createPutFileMultiPart(), the caller keeps the file open until the upload ends.
    part.setBodyDevice(file);
    multi->append(part);
    return multi;
}
