#include "history/HistoryTexts.h"

#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "core/settings.h"
#include "history/ChannelArticle.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "session/message/Message.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

TextParseOptions _textNameOptions = {0, 4096, 1, Qt::LayoutDirectionAuto};
TextParseOptions _textDlgOptions = {0, 0, 1, Qt::LayoutDirectionAuto};
TextParseOptions _historyTextOptions = {TextParseMultiline | TextParseLinks | TextParseRichText |
                                            TextParseHashtags | TextParseMono,
                                        0, 0, Qt::LayoutDirectionAuto};
TextParseOptions _historyBotOptions = {TextParseMultiline | TextParseLinks | TextParseRichText |
                                           TextParseMentions | TextParseHashtags |
                                           TextParseBotCommands | TextParseMono,
                                       0, 0, Qt::LayoutDirectionAuto};
TextParseOptions _historyTextNoMonoOptions = {
    TextParseMultiline | TextParseLinks | TextParseRichText | TextParseMentions | TextParseHashtags,
    0, 0, Qt::LayoutDirectionAuto};
TextParseOptions _historyBotNoMonoOptions = {TextParseMultiline | TextParseLinks |
                                                 TextParseRichText | TextParseMentions |
                                                 TextParseHashtags | TextParseBotCommands,
                                             0, 0, Qt::LayoutDirectionAuto};
TextParseOptions _webpageTitleOptions = {TextParseMultiline | TextParseRichText, 0, 0,
                                         Qt::LayoutDirectionAuto};
TextParseOptions _webpageDescriptionOptions = {
    TextParseMultiline | TextParseLinks | TextParseRichText, 0, 0, Qt::LayoutDirectionAuto};
TextParseOptions _historySrvOptions = {TextParseMultiline | TextParseLinks | TextParseRichText |
                                           TextParseMentions | TextParseHashtags,
                                       0, 0, Qt::LayoutDirectionAuto};

void historyInit() {
    const Qt::LayoutDirection langDir = Qt::LayoutDirection(cLangDir());
    _textNameOptions.dir = langDir;
    _textDlgOptions.dir = langDir;
    _textDlgOptions.maxw = st::dlgMaxWidth * 2;
    _historySrvOptions.dir = langDir;
    const int previewWidth =
        st::msgMaxWidth - st::msgPadding.left() - st::msgPadding.right() - st::webPageLeft;
    _webpageTitleOptions.maxw = previewWidth;
    _webpageTitleOptions.maxh = st::webPageTitleFont->height * 2;
    _webpageDescriptionOptions.maxw = previewWidth;
    _webpageDescriptionOptions.maxh = st::webPageDescriptionFont->height * 3;
}

const TextParseOptions &itemTextOptions(History *history, Xmpp::Peer *peer) {
    Q_UNUSED(history);
    Q_UNUSED(peer);
    return _historyTextOptions;
}

const TextParseOptions &itemTextNoMonoOptions(History *history, Xmpp::Peer *peer) {
    Q_UNUSED(history);
    Q_UNUSED(peer);
    return _historyTextNoMonoOptions;
}

QString gInReplyText(const QString &uid) {
    Xmpp::Message *message = uid.isEmpty() ? nullptr : Xmpp::messageData()->message(uid);
    if (!message) return QString();
    Xmpp::Peer *chat = Xmpp::peerData()->peer(message->with());
    Xmpp::Peer *from = Xmpp::peerData()->peer(message->src());
    if (!chat || !from) return QString();
    const QString name = from->displayName();
    const bool out = message->dir() == Xmpp::Message::Send;
    const bool group = chat->isGroup();
    const auto pair = [&](LangKey sent, LangKey recv) {
        return dialogLastText(name, lang(sent), lang(recv), out, group);
    };
    if (message->burnType() == Xmpp::Message::BurnShould) {
        return pair(lng_in_dlg_burn_sent, lng_in_dlg_burn_recv);
    }
    switch (message->type()) {
    case Xmpp::Message::Text: {
        // Only the line breaks go: the rest stays as the peer wrote it.
        QString text = message->content();
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        return text;
    }
    case Xmpp::Message::Audio: return pair(lng_in_dlg_audio_sent, lng_in_dlg_audio_recv);
    case Xmpp::Message::Image: return pair(lng_in_dlg_photo_sent, lng_in_dlg_photo_recv);
    case Xmpp::Message::Video: return pair(lng_in_dlg_video_sent, lng_in_dlg_video_recv);
    case Xmpp::Message::File: return pair(lng_in_dlg_file_sent, lng_in_dlg_file_recv);
    case Xmpp::Message::Card: return pair(lng_in_dlg_card_sent, lng_in_dlg_card_recv);
    case Xmpp::Message::GroupVote: return pair(lng_in_dlg_vote_sent, lng_in_dlg_vote_recv);
    case Xmpp::Message::GroupReview: return pair(lng_in_dlg_review_sent, lng_in_dlg_review_recv);
    case Xmpp::Message::ChannelArticle: {
        const QVector<ChannelArticleFields> articles = readChannelArticles(message->content());
        if (articles.isEmpty()) return QString();
        const QString text = QString(lang(lng_channel_dialog_sign)) + articles.first().title;
        return dialogContentText(name, text, out, group);
    }
    case Xmpp::Message::Share: {
        const QJsonObject share = QJsonDocument::fromJson(message->content().toUtf8()).object();
        return QString(lang(lng_in_dlg_share_pre)) +
               share.value("ov_share_web_title").toString().trimmed();
    }
    default: return QString();
    }
}

QString gFrowardText(const QString &uid) { return gInReplyText(uid); }

namespace {

int mediaType(const QString &uid) {
    Xmpp::Message *message = uid.isEmpty() ? nullptr : Xmpp::messageData()->message(uid);
    if (!message) return Xmpp::Message::Unknown;
    const int type = message->type();
    const bool media =
        type == Xmpp::Message::File || type == Xmpp::Message::Image || type == Xmpp::Message::Video;
    return media ? type : int(Xmpp::Message::Unknown);
}

// The video previews made here, by video id: the record keeps only a handle.
QHash<QString, std::shared_ptr<Image>> &videoPreviews() {
    static QHash<QString, std::shared_ptr<Image>> previews;
    return previews;
}

ImagePtr videoReplyPreview(VideoData *video) {
    if (!video->replyPreview->isNull() || video->thumb->isNull()) return video->replyPreview;
    if (!video->thumb->loaded()) {
        video->thumb->load(false, true);
        return video->replyPreview;
    }
    // Wide or tall, the preview is the bar's height with the thumbnail's aspect.
    const int w = qMax(video->thumb->width(), 1), h = qMax(video->thumb->height(), 1);
    const int bar = st::msgReplyBarSize.height();
    const QPixmap pixmap = video->thumb->pix(qMax(1, int(qint64(w) * bar / h)), bar);
    video->replyPreview = ImagePtr(pixmap, "PNG");
    videoPreviews().insert(video->id, std::shared_ptr<Image>(video->replyPreview.get()));
    return video->replyPreview;
}

} // namespace

bool gIsMedia(const QString &uid) { return mediaType(uid) != Xmpp::Message::Unknown; }

bool gHasReplyPreview(const QString &uid) {
    switch (mediaType(uid)) {
    case Xmpp::Message::File: return !App::document(uid)->thumb->isNull();
    case Xmpp::Message::Image: return !App::photo(uid)->thumb->isNull();
    case Xmpp::Message::Video: return !App::video(uid)->thumb->isNull();
    default: return false;
    }
}

ImagePtr gReplyPreview(const QString &uid) {
    switch (mediaType(uid)) {
    case Xmpp::Message::File: return App::document(uid)->makeReplyPreview();
    case Xmpp::Message::Image: return App::photo(uid)->makeReplyPreview();
    case Xmpp::Message::Video: return videoReplyPreview(App::video(uid));
    default: return ImagePtr();
    }
}
