// The incoming half of the stored message: a received wire message (body and quoted text
// already decrypted) becomes the stored message of its kind.

#include "core/logs.h"
#include "protocol/payloadMessageSync.h"
#include "protocol/payloadPollReview.h"
#include "protocol/xmppHeader.h"
#include "session/message/Attachment.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "session/message/MessageParties.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace Xmpp {

namespace {

namespace MValue = Constants::Message::Value;

QString text(const std::string &s) { return QString::fromStdString(s); }

QString compact(const QJsonDocument &document) {
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Only the first two options of a poll are shown in its message.
QString pollContent(const QString &body) {
    const wire::MucVoteMessageInfo poll = protobuf::Vote::groupVoteMessageInfoFrom(body.toLatin1());
    QJsonObject object{{QStringLiteral("vote_id"), double(poll.muc_vote_id())},
                       {QStringLiteral("vote_subject"), text(poll.subject())}};
    if (poll.option_list_size() > 0)
        object.insert(QStringLiteral("vote_option1"), text(poll.option_list(0)));
    if (poll.option_list_size() > 1)
        object.insert(QStringLiteral("vote_option2"), text(poll.option_list(1)));
    return compact(QJsonDocument(object));
}

QString reviewContent(const QString &body) {
    const wire::MucReviewMessageInfo review =
        protobuf::Review::groupReviewMessageInfoFrom(body.toLatin1());
    return compact(
        QJsonDocument(QJsonObject{{QStringLiteral("review_id"), double(review.muc_review_id())},
                                  {QStringLiteral("review_subject"), text(review.subject())}}));
}

QString articlesContent(const QString &body) {
    const wire::Articles articles = protobuf::messageSync::channelArticlesFrom(body.toLatin1());
    QJsonArray array;
    for (const wire::Article &a : articles.articles()) {
        QJsonObject object{{QStringLiteral("article_id"), text(a.article_id())},
                           {QStringLiteral("channel_inner_id"), text(a.channel_inner_id())},
                           {QStringLiteral("title"), text(a.title())},
                           {QStringLiteral("digest"), text(a.digest())},
                           {QStringLiteral("title_img_key"), text(a.title_img_key())},
                           {QStringLiteral("update_time"), double(a.update_time())},
                           {QStringLiteral("channel_name"), text(a.channel_name())}};
        if (a.has_allow_forwarding())
            object.insert(QStringLiteral("allow_forwarding"), a.allow_forwarding());
        array.append(object);
    }
    return compact(QJsonDocument(array));
}

QString shareContent(const QString &body) {
    const wire::OVWebShare share = protobuf::messageSync::shareBeanParseFrom(body.toLatin1());
    return compact(QJsonDocument(
        QJsonObject{{QStringLiteral("ov_share_content_type"), MValue::MsgTypeShare},
                    {QStringLiteral("ov_share_web_title"), text(share.title())},
                    {QStringLiteral("ov_share_web_url"), text(share.weburl())},
                    {QStringLiteral("ov_share_web_des"), text(share.description())},
                    {QStringLiteral("ov_share_app_icon"), text(share.weblogourl())},
                    {QStringLiteral("ov_share_app_id"), text(share.appid())},
                    {QStringLiteral("ov_share_app_name"), text(share.appname())},
                    {QStringLiteral("ov_share_web_thumb"), text(share.appsmallicon())}}));
}

// The wire's sequence number is 64-bit, the stored one 32-bit: a number the stored form
// cannot hold is refused (counted as none), never wrapped onto another message's number.
int seqNoOf(const QString &uid, const QString &word) {
    bool ok = false;
    const qlonglong n = word.toLongLong(&ok);
    if (!ok) return 0;
    if (n < INT32_MIN || n > INT32_MAX) {
        LOG_W(QStringLiteral("message %1: sequence number out of range, ignored").arg(uid));
        return 0;
    }
    return int(n);
}

// A text of the received message in memory of this thread's own: the message is decoded on
// the pulling threads, whose heaps the rest of the decoding leaves almost empty, and a text
// the message kept there would hold a page of that heap each for the rest of the session.
QString ownCopy(const QString &text) {
    return text.isEmpty() ? text : QString(text.constData(), text.size());
}

} // namespace

QStringList Message::mentionedNames(const QString &value) {
    // The mention form of the message reading table (xmpp/message_reading.json), which the
    // service reads too: the strings of a JSON array; anything else names nobody.
    QStringList names;
    for (const QJsonValue &name : QJsonDocument::fromJson(value.toUtf8()).array())
        if (name.isString()) names << name.toString();
    return names;
}

Message::MessageBurnType Message::burnTypeOf(const ChatMessage &msg) {
    const QString word = msg.isMediaMessage() ? msg.ctrlMsgType() : QString();
    if (word == MValue::MsgTypeGroupVote || word == MValue::MsgTypeGroupReview) return BurnNever;
    return msg.destroy() == MValue::BurnNever ? BurnNever : BurnShould;
}

bool Message::parse(ChatMessage *msg) {
    // The key it is kept under was chosen when it was made: its uid, or its chat's key.
    if (_uniqueId.isEmpty()) setUniqueId(ownCopy(msg->uniqueId()));
    setContent(ownCopy(msg->body()));

    const QString chatWord = msg->chatType();
    if (chatWord == MValue::SingleChat) setChatType(SingleChat);
    else if (chatWord == MValue::GroupChat) setChatType(GroupChat);
    else if (chatWord == MValue::ChannelChat) setChatType(ChannelChat);
    else if (chatWord == MValue::BotChat) setChatType(BotChat);

    const MessageParties parties = messageParties(*msg);
    setSrc(parties.sender);
    setWith(parties.peer);
    setTimestamp(ownCopy(msg->timestamp()));
    setDir(parties.fromSelf ? Send : Recv);
    if (canUpdateReadState(Unread)) setReadState(Unread);
    setSecurity(msg->security() == MValue::Encryption);
    setBurnType(burnTypeOf(*msg));

    const MessageStatus pending = _dir == Recv ? Downloading : Inprogress;
    if (msg->isMediaMessage()) {
        const QString word = msg->ctrlMsgType();
        setState(pending);
        if (word == MValue::MsgTypeImage) {
            setType(Image);
        } else if (word == MValue::MsgTypeAudio) {
            setType(Audio);
        } else if (word == MValue::MsgTypeVideo) {
            setType(Video);
        } else if (word == MValue::MsgTypeFile) {
            setType(File);
        } else if (word == MValue::MsgTypeCard) {
            setType(Card);
            setState(Success);
        } else if (word == MValue::MsgTypeGroupVote) {
            setType(GroupVote);
            setState(Success);
            setContent(pollContent(msg->body()));
        } else if (word == MValue::MsgTypeGroupReview) {
            setType(GroupReview);
            setState(Success);
            setContent(reviewContent(msg->body()));
        } else if (word == MValue::MsgTypeChannelArticle) {
            setType(ChannelArticle);
            setContent(articlesContent(msg->body()));
        } else if (word == MValue::MsgTypeShare) {
            setType(Share);
            setContent(shareContent(msg->body()));
        }
    } else {
        setType(Text);
        setState(_dir == Recv ? Success : Inprogress);
    }

    setAttachment(msg->attachment());
    setAttention(msg->hasAttention());
    setAttentioner(ownCopy(msg->attentionSender()));
    setServiceMark(ownCopy(msg->serviceMarker()),
                   qint64(qMin<quint64>(msg->serviceMarkPlace(), quint64(INT64_MAX))));
    setAtNames(mentionedNames(msg->atSomeone()));
    setSourceDevice(ownCopy(msg->sourceDevice()));
    setWithDevice(ownCopy(msg->withDevice()));
    if (!msg->seqNo().isNull()) setSeqNo(seqNoOf(_uniqueId, msg->seqNo()));
    if (!msg->storage().isNull()) setStorage(ownCopy(msg->storage()));
    if (!msg->replyUid().isNull()) {
        setReplyState(true);
        setReplyInfo(msg->replyBody(), msg->replyType(), msg->replySrc(), msg->replyUid(),
                     msg->replyEncryptHead());
    }
    if (msg->unreadable()) {
        // Kept as it came, and nothing to download: the chat shows that it could not be
        // read.
        setContent(ownCopy(msg->body()));
        setState(Success);
        setUnreadable(true);
    }
    if (_dir == Send) setTopIsRead(true);
    return true;
}

} // namespace Xmpp
