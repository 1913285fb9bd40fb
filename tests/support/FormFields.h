#pragma once

// The fields of a form body ("a=1&b=%26") as the server reads them: names in their order and
// values percent-decoded. Header-only.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace TestSupport {

inline QMap<QString, QString> decodeForm(const QByteArray &body) {
    QMap<QString, QString> result;
    for (const QByteArray &item : body.split('&')) {
        const int eq = item.indexOf('=');
        result.insert(QString::fromUtf8(item.left(eq)),
                      QUrl::fromPercentEncoding(item.mid(eq + 1)));
    }
    return result;
}

inline QStringList formKeys(const QByteArray &body) {
    QStringList keys;
    for (const QByteArray &item : body.split('&'))
        keys.append(QString::fromUtf8(item.split('=')[0]));
    return keys;
}

} // namespace TestSupport
