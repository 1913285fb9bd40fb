#include "files/CloudFileTransmitter.h"

#include "files/CloudNotices.h"
#include "files/CloudSessionServices.h"

#include <QRegularExpression>
#include <QSslConfiguration>

namespace cloudFile {
namespace {

constexpr int kCloudDiskFull = 10103;
constexpr int kSilentRefusal = 10106;

} // namespace

void CloudFileTransmitter::failForRefusal(int code, const QString &text, bool groupPeer) {
    if (code == -1) {
        emit failed(QNetworkReply::UnknownServerError);
        return;
    }
    emit failed(QNetworkReply::ContentAccessDenied);
    CloudNotices *notices = cloudNotices();
    if (!notices || code == kSilentRefusal) return;
    if (code == kCloudDiskFull) notices->cloudDiskFull();
    else if (groupPeer) notices->groupUploadFileError(text);
    else notices->uploadFileError(text);
}

QNetworkRequest CloudFileTransmitter::secureRequest(const QUrl &url) {
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setProtocol(QSsl::SecureProtocols);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (CloudSessionServices *services = cloudSessionServices()) {
        const QList<QSslCertificate> extra = services->caCertificates();
        if (!extra.isEmpty()) ssl.setCaCertificates(ssl.caCertificates() + extra);
    }
    request.setSslConfiguration(ssl);
    return request;
}

bool isGroupName(const QString &peer) {
    static const QRegularExpression group(QStringLiteral("\\Au\\d*_\\d*\\z"));
    return group.match(peer).hasMatch();
}

} // namespace cloudFile
