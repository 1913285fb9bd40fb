// Resending a failed message: the question first, then a new message of the failed one's kind
// into the failed message's own chat, from its stored text, card, article, share or local
// media. The failed message is withdrawn (destroyed remotely and locally) only once a new one
// went out, so a refused resend never loses it; a failed share stays beside its new one.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/structs.h"
#include "core/imagereader.h"
#include "history/History.h"
#include "lang/lang.h"
#include "main/mainshell.h"
#include "session/message/Attachment.h"
#include "session/message/ClientIdentity.h"
#include "session/message/MessageFactory.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/boxes/ConfirmBox.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

using Xmpp::Message;

void informCannotResend(LangKey key) { mainShell()->replaceLayer(new InformBox(lang(key))); }

// The path stored for the media file of that id, when the file is still there.
QString storedFile(const QString &id) {
    const QString path = Local::readFileLocation(id, true).fname;
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// The picture of an image record when it loads.
QImage loadedImage(const ImagePtr &image) {
    if (!image.get() || image->isNull()) return QImage();
    image->load();
    return image->loaded() ? image->pixData().toImage() : QImage();
}

// The stored card's peer, by its "name".
Xmpp::Peer *cardPeerOf(const Message *card) {
    const QJsonObject object = QJsonDocument::fromJson(card->content().toUtf8()).object();
    const QString name = object.value(QStringLiteral("name")).toString();
    return name.isEmpty() ? nullptr : Xmpp::peerData()->peer(name);
}

} // namespace

void MainWidget::resendFailedMsgWithBox(const QString &peer, const QString &msgUid) {
    auto *box = new ResendComfirmBox(lang(lng_resend_title), lang(lng_box_ok), lang(lng_cancel));
    box->setValue(peer, msgUid);
    connect(box, &ResendComfirmBox::confirmed, this, &MainWidget::resendFailedMsg);
    mainShell()->showLayer(box, false, false);
}

void MainWidget::resendFailedMsg(QString peer, QString uid) {
    History *history = App::history(peer);
    Message *message = Xmpp::messageData()->message(uid);
    if (!history || !message || message->state() != Message::Error) return;
    // The quote names its message by the uid it went out with: the key it is kept under in
    // this chat is what the resend quotes again.
    const Message *quoted =
        message->getReplyState()
            ? Xmpp::messageData()->messageIn(peer, message->attachment().getReplyMsgUid())
            : nullptr;
    const QString replyTo = quoted ? quoted->uniqueId() : QString();
    const bool attention = message->attention();

    bool handedOn = false, toEnd = false;
    switch (message->type()) {
    case Message::Text:
        handedOn =
            sendTextMessage(history, message->content(), replyTo, message->atNames(), attention);
        break;
    case Message::Card:
        if (Xmpp::Peer *card = cardPeerOf(message)) {
            handedOn = sendCardMessage(history, card, attention);
        }
        break;
    case Message::Audio: handedOn = toEnd = resendFailedAudioMsg(peer, uid, replyTo); break;
    case Message::Image: handedOn = toEnd = resendFailedPhotoMsg(peer, uid, replyTo); break;
    case Message::Video: handedOn = toEnd = resendFailedVideoMsg(peer, uid); break;
    case Message::File: handedOn = toEnd = resendFailedFileMsg(peer, uid, replyTo); break;
    case Message::ChannelArticle:
        handedOn = toEnd = !forwardMessage(peer, uid, attention).isEmpty();
        break;
    case Message::Share: {
        std::unique_ptr<Xmpp::MessageFactory> factory(
            Xmpp::MessageFactory::factoryByType(Message::Share));
        if (!factory) break;
        factory->setUniqueID(Xmpp::clientMsgUniqueId());
        factory->setContent(message->content());
        factory->setWith(history->peerName());
        factory->setAttention(attention);
        Message *share = factory->create();
        if (!share) break;
        Xmpp::messageData()->addMessage(history->peerName(), share);
        Xmpp::messageData()->cacheMessage(history->peerName(), share);
        newMessageReceived(share);
        sendMessage(history, share, share->attention());
        toEnd = true; // the failed share stays beside the new one
    } break;
    default: break;
    }

    if (handedOn) {
        if (Xmpp::XmppManager *manager = Xmpp::manager()) {
            (void)manager->remoteDestroyMessages(peer, {uid});
        }
        _history->msgRemoteDestroyReceived(peer, {uid});
    }
    if (toEnd) historyToDown(history);
}

bool MainWidget::resendFailedAudioMsg(const QString &peer, const QString &uid,
                                      const QString &replyTo) {
    Q_UNUSED(replyTo); // a voice clip is resent without its quote
    AudioData *audio = App::audio(uid);
    Message *message = Xmpp::messageData()->message(uid);
    QByteArray bytes;
    if (audio && audio->duration > 0) {
        bytes = audio->data();
        if (bytes.isEmpty()) {
            QFile file(audio->already(true));
            if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        }
    }
    if (bytes.isEmpty() || !message) {
        informCannotResend(lng_resend_audio_failed_not_exist);
        return false;
    }
    return !_history
                ->uploadAudioContent(bytes, audio->duration, message->attention(), QString(), peer)
                .isEmpty();
}

bool MainWidget::resendFailedPhotoMsg(const QString &peer, const QString &uid,
                                      const QString &replyTo) {
    PhotoData *photo = App::photo(uid);
    QImage image = photo ? loadedImage(photo->full) : QImage();
    if (image.isNull()) {
        const QString path = storedFile(uid);
        if (!path.isEmpty()) image = App::readImage(path);
    }
    if (image.isNull() && photo) image = loadedImage(photo->thumb);
    if (image.isNull()) {
        const QString path = storedFile(uid + QLatin1String("thumb"));
        if (!path.isEmpty()) image = App::readImage(path);
    }
    if (image.isNull()) {
        informCannotResend(lng_resend_photo_failed_not_exist);
        return false;
    }
    return !_history->uploadImage(image, replyTo, peer).isEmpty();
}

bool MainWidget::resendFailedVideoMsg(const QString &peer, const QString &uid) {
    VideoData *video = App::video(uid);
    Message *message = Xmpp::messageData()->message(uid);
    const QString path = storedFile(uid);
    if (!message || path.isEmpty()) {
        informCannotResend(lng_resend_file_failed_not_exist);
        return false;
    }
    const QImage thumb =
        video && video->thumb.get() ? App::readImage(video->thumb->savedData()) : QImage();
    return !_history->uploadVideoPath(path, thumb, message->attention(), QString(), peer).isEmpty();
}

bool MainWidget::resendFailedFileMsg(const QString &peer, const QString &uid,
                                     const QString &replyTo) {
    Message *message = Xmpp::messageData()->message(uid);
    const QString path = storedFile(uid);
    if (!message || path.isEmpty()) {
        informCannotResend(lng_resend_file_failed_not_exist);
        return false;
    }
    return !_history->uploadDocumentPath(path, message->attention(), replyTo, peer).isEmpty();
}
