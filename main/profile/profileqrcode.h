#pragma once

// The QR code of a group, channel or bot profile: the application server draws it from a
// request naming the peer; when it cannot, the box draws a code of the request text itself.
//
//   descriptor  {"info":<public id>,"name":<peer name>,"type":"groupinfo"|"channelinfo"|"botinfo"}
//   request     {"bi":<hex of the Base64 of the descriptor>,"ver":"2"}
//   body        "info=" + request, POSTed to "/app/get_qr_code" (TLS verified)
//
// A reply counts only with an integer "return_code" of 0 and a "qr_code" that decodes to a
// picture; anything else (a network error, no JSON, a missing, non-integer or non-zero code,
// Base64 that is no picture) shows the locally drawn code.
//
// User-interface thread only.

#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace Xmpp {
class Peer;
}

// The request text for a peer of that kind word.
QString profileQrRequest(const QString &type, const Xmpp::Peer *peer);
// The picture's Base64 of a successful reply body, or empty when the local code is to show.
QString profileQrReplyImage(const QByteArray &body);
// Sends the request and shows the box with the server's picture or the local code.
void requestProfileQrCode(const QString &type, const Xmpp::Peer *peer);
// Shows the box for a finished reply (null: a failed request) of that request text.
void showProfileQrReply(QNetworkReply *reply, const QString &request);
