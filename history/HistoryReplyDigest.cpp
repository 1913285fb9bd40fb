#include "history/HistoryReplyDigest.h"

#include "lang/lang.h"
#include "session/message/Message.h"

#include <QJsonDocument>
#include <QJsonObject>

QString replyQuotedUser(const QString &src) {
    const int at = src.indexOf(QLatin1Char('@'));
    return at < 0 ? src : src.left(at);
}

QString replyDigestText(int quotedType, const QString &quotedContent) {
    switch (quotedType) {
    case Xmpp::Message::Audio: return lang(lng_msg_reply_content_audio);
    case Xmpp::Message::Image: return lang(lng_msg_reply_content_img);
    case Xmpp::Message::Video: return lang(lng_msg_reply_content_video);
    case Xmpp::Message::File: return lang(lng_msg_reply_content_file);
    case Xmpp::Message::Card: return lang(lng_msg_reply_content_card);
    case Xmpp::Message::Share: {
        const QJsonObject share = QJsonDocument::fromJson(quotedContent.toUtf8()).object();
        return QStringLiteral("%1%2").arg(
            lang(lng_in_dlg_share_pre),
            share.value(QStringLiteral("ov_share_web_title")).toString().trimmed());
    }
    default: return quotedContent;
    }
}
