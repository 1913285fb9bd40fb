// Messages that wait for their peer's key bundle, and the hand-over of a media message's files
// to the uploader. A message to a user or a group is encrypted with that peer's bundle: when
// the bundle is not known yet the message is stored and shown, its uid waits here by peer, and
// the session's answer to the bundle query releases the peer's whole list at once: media go to
// their upload, texts, cards, articles and shares back to the content's send, anything else
// (and everything when the query failed) is reported failed.

#include "chat/ChatSendHost.h"
#include "chat/HistoryWidget.h"

#include "app/ItemRegistry.h"
#include "core/logs.h"
#include "files/FileUploader.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {

using Xmpp::Message;

const QLatin1String kThumbSuffix("thumb");

// The stored message of uid when it is of that type.
Message *messageOfType(const QString &uid, Message::ChatMessageType type) {
    Message *message = Xmpp::messageData()->message(uid);
    return message && message->type() == type ? message : nullptr;
}

// A media message of the type ready for the uploader. Without the upload front end the message
// can never go out: it is failed, not left waiting.
struct Upload {
    Message *message = nullptr;
    FileUploader *uploader = nullptr;
    explicit operator bool() const { return message && uploader; }
};

Upload uploadOf(const QString &uid, Message::ChatMessageType type) {
    Upload upload;
    upload.message = messageOfType(uid, type);
    if (!upload.message) return upload;
    upload.uploader = App::uploader();
    if (!upload.uploader) {
        LOG_E(QStringLiteral("no uploader for the files of message %1").arg(uid));
        Chat::reportSendFailed(uid);
    }
    return upload;
}

// The group form: the main file under the uid and its thumbnail under uid + "thumb", in that
// order or the thumbnail first.
void uploadPair(const Upload &upload, HistoryWidget::UploadCallbacks callbacks, bool thumbFirst) {
    const Message *m = upload.message;
    const QString uid = m->uniqueId();
    const Xmpp::Attachment a = m->attachment();
    QStringList ids{uid, uid + kThumbSuffix}, keys{a.sourceKey(), a.thumbKey()},
        paths{a.sourceUrl(), a.thumbUrl()};
    if (thumbFirst) {
        ids.swapItemsAt(0, 1);
        keys.swapItemsAt(0, 1);
        paths.swapItemsAt(0, 1);
    }
    upload.uploader->uploadImages(m->with(), ids, keys, paths, m->security(), a.encryptHead(),
                                  std::move(callbacks.groupDone), std::move(callbacks.progress));
}

// The single form (a document or a voice clip): the main file under the uid.
using SingleUpload = void (FileUploader::*)(const QString &, const QString &, const QString &,
                                            const QString &, bool, QString, FileUploadDone,
                                            FileUploadProgress);

void uploadOne(const Upload &upload, HistoryWidget::UploadCallbacks callbacks, SingleUpload how) {
    const Message *m = upload.message;
    const Xmpp::Attachment a = m->attachment();
    (upload.uploader->*how)(m->with(), m->uniqueId(), a.sourceKey(), a.sourceUrl(), m->security(),
                            a.encryptHead(), std::move(callbacks.singleDone),
                            std::move(callbacks.progress));
}

} // namespace

void HistoryWidget::insertMsgUidToSendAfterKeyBundle(const QString &peerName, const QString &uid) {
    QMutexLocker lock(&_keyBundleMutex);
    QStringList &waiting = _keyBundleWaiting[peerName];
    if (!waiting.contains(uid)) waiting.append(uid);
}

QStringList HistoryWidget::takeMsgUidsToSendAfterKeyBundle(const QString &peerName) {
    QMutexLocker lock(&_keyBundleMutex);
    return _keyBundleWaiting.take(peerName);
}

void HistoryWidget::failParkedMessages() {
    QMap<QString, QStringList> parked;
    {
        QMutexLocker lock(&_keyBundleMutex);
        parked.swap(_keyBundleWaiting);
    }
    for (const QStringList &uids : qAsConst(parked)) {
        for (const QString &uid : uids) Chat::reportSendFailed(uid);
    }
}

bool HistoryWidget::lastForceReplyReplied(const QString &) const { return false; }

void HistoryWidget::onPeerBundleKeyQueried(bool ok, QString peerName) {
    const QStringList uids = takeMsgUidsToSendAfterKeyBundle(peerName);
    for (const QString &uid : uids) {
        if (!ok) {
            Chat::reportSendFailed(uid);
            continue;
        }
        Message *message = Xmpp::messageData()->message(uid);
        if (!message) continue; // deleted while it waited
        switch (message->type()) {
        case Message::Video: execUploadVideo(uid); break;
        case Message::File: {
            const QString thumb = message->attachment().thumbUrl();
            if (!thumb.isEmpty() && QFileInfo(thumb).isFile()) {
                execUploadPhotoDocument(uid);
            } else {
                execUploadDocument(uid);
            }
        } break;
        case Message::Image: execUploadPhotoContent(uid); break;
        case Message::Audio: execUploadAudioContent(uid); break;
        case Message::Text:
        case Message::Card:
        case Message::ChannelArticle:
        case Message::Share:
            if (ChatSendHost *host = Chat::chatSendHost()) {
                host->sendMessage(App::history(message->with()), message, message->attention());
            } else {
                Chat::reportSendFailed(uid);
            }
            break;
        default: Chat::reportSendFailed(uid); break;
        }
    }
}

void HistoryWidget::execUploadPhotoContent(const QString &uid) {
    if (const Upload u = uploadOf(uid, Message::Image)) {
        uploadPair(u, uploadCallbacks(UploadKind::PhotoContent, uid), false);
    }
}

void HistoryWidget::execUploadVideo(const QString &uid) {
    if (const Upload u = uploadOf(uid, Message::Video)) {
        uploadPair(u, uploadCallbacks(UploadKind::Video, uid), true);
    }
}

void HistoryWidget::execUploadPhotoDocument(const QString &uid) {
    if (const Upload u = uploadOf(uid, Message::File)) {
        uploadPair(u, uploadCallbacks(UploadKind::PhotoDocument, uid), true);
    }
}

void HistoryWidget::execUploadDocument(const QString &uid) {
    if (const Upload u = uploadOf(uid, Message::File)) {
        uploadOne(u, uploadCallbacks(UploadKind::Document, uid), &FileUploader::uploadDocument);
    }
}

void HistoryWidget::execUploadAudioContent(const QString &uid) {
    if (const Upload u = uploadOf(uid, Message::Audio)) {
        uploadOne(u, uploadCallbacks(UploadKind::AudioContent, uid), &FileUploader::uploadAudio);
    }
}
