#include "webhelper/protocol/WebSocketName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

QString webHelperFolderOf(const QString &mainExecutableFolder) {
    const QString folder = QString::fromUtf8(mainExecutableFolder.toUtf8()) +
                           QStringLiteral("/../WebBroswer/Lanternix.app/Contents/MacOS");
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString webHelperSocketName(const QString &prefix, const QString &helperFolder,
                            const QString &guid) {
    const QByteArray digest =
        QCryptographicHash::hash(helperFolder.toLocal8Bit(), QCryptographicHash::Md5).toHex();
    return prefix + QString::fromLatin1(digest) + QStringLiteral("-ChannelWebBroswerProcess-") +
           guid;
}
