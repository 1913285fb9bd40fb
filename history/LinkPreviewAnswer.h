#pragma once

// The application server's answer to a link-preview request, read apart from the network:
// a JSON object whose "return_code" is the number 0 and whose "article_info" holds the page's
// address ("content_url", required), "title", "description" and "title_img_url".
//
// Anything else is refused with the reason as the log shows it: the answer's length, the
// code and the server's description, never the answer's text (it repeats the message's link).

#include <QByteArray>
#include <QString>

struct LinkPreviewAnswer {
    bool ok = false;
    // Why the answer was refused, for one log line; empty when ok.
    QString refusal;
    QString contentUrl;
    QString title;
    QString description;
    QString imageUrl;
};

LinkPreviewAnswer readLinkPreviewAnswer(const QByteArray &body);

// An accepted answer as the server writes it (compact), which reads back to the same values.
QByteArray writeLinkPreviewAnswer(const LinkPreviewAnswer &answer);
