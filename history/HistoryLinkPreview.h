#pragma once

// The link preview of a text message. The client never fetches the linked page: it hands the
// first web link of the message's text to the application server ("/app/parse_content_url",
// query key "content_url"), which answers with the page's address, title, description and
// picture address. These four values are stored in the message's attachment, where they
// persist, and the message's item then shows a web-page card.
//
// Only the link goes to the server, never the rest of the text. An end-to-end encrypted
// message asks for no preview at all: its link is part of what it says, which the server
// must not read; nor does a burn-after-reading message.
//
// The reply handler keeps the message's uid and the chat's peer name, never the item: it
// finds both again when the reply arrives, so an item that went away meanwhile is simply not
// found. Every failure is one "E" line of the debug log and leaves the message as it was; no
// line carries message text (bodies are written as their length).
//
// User-interface thread only.

#include "ui/text/EntityInText.h"

#include <QList>
#include <QString>

class QNetworkReply;

namespace Xmpp {
class Message;
}

namespace HistoryLinkPreview {

// The first link entity of the text that is a web address (http or https; a bare address as
// the text shows it, "example.org/a", is taken as http), without line breaks; empty when
// there is none.
QString firstWebLink(const QString &text, const QList<EntityInText> &entities);

// The link the preview of the message is asked for: the first web link of its cleaned and
// prepared text; empty for an end-to-end encrypted or burn-after-reading message, a message
// without a web link or none.
QString linkOfMessage(const Xmpp::Message *message);

// "https://" + the application server's host [":" port] + "/app/parse_content_url"; empty
// while no application server is known.
QString requestUrl();

// Sends the request for the message of that chat; false when nothing was sent (no link, an
// encrypted or burn-after-reading message, no application server).
bool request(const QString &peerName, const Xmpp::Message *message);

// The reply handler of a request for message `uid` of chat `peerName`.
void handleReply(const QString &uid, const QString &peerName, QNetworkReply *reply);

} // namespace HistoryLinkPreview
