// The end of a media message's upload: the uploader's reports become the main content's ready,
// failed and progress signals (the callbacks here, which reach the content anew each time and
// do nothing once it is gone), and the chat screen's slots on those signals write the cloud
// keys and the storage description into the stored message and send it, repaint its progress,
// or fail it so that it can be resent. A second later the personal store's capacity is asked
// for again when the message went to the own account's chat.

#include "chat/HistoryWidget.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/WindowScreens.h"
#include "app/appaccessors.h"
#include "chat/ChatSendHost.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryHost.h"
#include "history/HistoryItem.h"
#include "protocol/xmppHeader.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/registry/Messages.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <utility>

namespace {

using Xmpp::Message;
namespace Key = Xmpp::Constants::Message::Key;

// The personal store's capacity is asked for this long after a file reached the own chat.
constexpr int kCapacityQueryDelayMs = 1000;

// The upload counters keep the low 32 bits of the byte count (a file is below 1501 MiB).
int32 counterOf(quint64 bytes) { return int32(quint32(bytes & 0xFFFFFFFFu)); }

// The part of a path after its last "/" (the path itself without one; empty after a final "/").
QString fileNameOf(const QString &path) { return path.section(QLatin1Char('/'), -1); }

// The kinds' words in the log lines of the results and of the slots.
struct KindWords {
    const char *result;  // "<word> result failed with task id %1"
    const char *message; // "<word> uploaded, but not related message %1" and siblings
};

KindWords wordsOf(HistoryWidget::UploadKind kind) {
    switch (kind) {
    case HistoryWidget::UploadKind::PhotoContent: return {"photo", "photo"};
    case HistoryWidget::UploadKind::Video: return {"video", "video"};
    case HistoryWidget::UploadKind::PhotoDocument:
    case HistoryWidget::UploadKind::Document: return {"document", "doc"};
    case HistoryWidget::UploadKind::AudioContent: return {"audio", "audio"};
    }
    return {"", ""};
}

void emitFailed(MainScreen *content, HistoryWidget::UploadKind kind, const QString &uid) {
    switch (kind) {
    case HistoryWidget::UploadKind::PhotoContent: emit content->photoFailed(uid); break;
    case HistoryWidget::UploadKind::Video: emit content->videoFailed(uid); break;
    case HistoryWidget::UploadKind::PhotoDocument:
    case HistoryWidget::UploadKind::Document: emit content->documentFailed(uid); break;
    case HistoryWidget::UploadKind::AudioContent: emit content->audioFailed(uid); break;
    }
}

void logUnrelated(const char *word, const char *what, const QString &uid) {
    LOG_W(QStringLiteral("%1 %2, but not related message %3")
              .arg(QLatin1String(word), QLatin1String(what), uid));
}

// The repaint of the message's item, when it is shown.
void repaintItem(const Message *message) {
    HistoryItem *item = App::histItemById(message->with(), message->uniqueId());
    HistoryHost *host = historyHost();
    if (item && item->history() && host) host->msgUpdated(item->history()->peerName(), item);
}

} // namespace

HistoryWidget::UploadCallbacks HistoryWidget::uploadCallbacks(UploadKind kind, const QString &uid) {
    UploadCallbacks callbacks;
    const KindWords words = wordsOf(kind);
    switch (kind) {
    case UploadKind::PhotoContent:
    case UploadKind::Video:
    case UploadKind::PhotoDocument:
        // The group form: the main file first for a picture from memory, else the thumbnail.
        // Each failed file of the group reports; the message fails once.
        callbacks.groupDone = [kind, words, failed = std::make_shared<bool>(false)](
                                  bool ok, QStringList ids, QMap<QString, QString> keys,
                                  QMap<QString, qint64> sizes) {
            MainScreen *content = App::main();
            if (!content) return; // signed out: nothing is left to tell
            const bool mainFirst = kind == UploadKind::PhotoContent;
            const QString id = ids.value(mainFirst ? 0 : 1), thumbId = ids.value(mainFirst ? 1 : 0);
            if (kind == UploadKind::PhotoDocument) App::document(id)->status = MediaFileReady;
            if (!ok) {
                LOG_E(QStringLiteral("%1 result failed with task id %2")
                          .arg(QLatin1String(words.result), ids.value(0)));
                if (!std::exchange(*failed, true)) emitFailed(content, kind, id);
                return;
            }
            const quint64 size = quint64(sizes.value(id) + sizes.value(thumbId));
            const QString key = keys.value(id), thumbKey = keys.value(thumbId);
            if (kind == UploadKind::PhotoContent) {
                emit content->photoReady(id, key, thumbKey, size);
            } else if (kind == UploadKind::Video) {
                emit content->videoReady(id, key, thumbKey, size);
            } else {
                emit content->documentReady(id, key, thumbKey, size);
            }
        };
        break;
    case UploadKind::Document:
    case UploadKind::AudioContent:
        callbacks.singleDone = [kind, words](bool ok, QString id, QString key, qint64 bytes) {
            MainScreen *content = App::main();
            if (!content) return;
            if (kind == UploadKind::Document) {
                App::document(id)->status = MediaFileReady;
            } else {
                App::audio(id)->status = MediaFileReady;
            }
            if (!ok) {
                LOG_E(QStringLiteral("%1 result failed with task id %2")
                          .arg(QLatin1String(words.result), id));
                emitFailed(content, kind, id);
            } else if (kind == UploadKind::Document) {
                emit content->documentReady(id, key, QString(), quint64(bytes));
            } else {
                emit content->audioReady(id, key, quint64(bytes));
            }
        };
        break;
    }
    switch (kind) {
    case UploadKind::PhotoContent:
    case UploadKind::Video: break; // their items show no progress
    case UploadKind::PhotoDocument:
    case UploadKind::Document:
        // The thumbnail's reports of a picture sent as a document are not the document's.
        callbacks.progress = [kind, uid](QString id, quint64 bytes) {
            MainScreen *content = App::main();
            if (!content || (kind == UploadKind::PhotoDocument && id != uid)) return;
            App::document(id)->uploadOffset = counterOf(bytes);
            emit content->documentProgress(id);
        };
        break;
    case UploadKind::AudioContent:
        callbacks.progress = [](QString id, quint64 bytes) {
            MainScreen *content = App::main();
            if (!content) return;
            App::audio(id)->uploadOffset = counterOf(bytes);
            emit content->audioProgress(id);
        };
        break;
    }
    return callbacks;
}

void HistoryWidget::completeUpload(UploadKind kind, const QString &uid, const QString &key,
                                   const QString &thumbKey, quint64 size) {
    Message *message = Xmpp::messageData()->message(uid);
    if (!message) {
        logUnrelated(wordsOf(kind).message, "uploaded", uid);
        return;
    }
    // A document's thumbnail counts only when it got a key; a voice clip has none.
    const bool thumb = kind == UploadKind::PhotoContent || kind == UploadKind::Video ||
                       (kind != UploadKind::AudioContent && validString(thumbKey));
    if (kind == UploadKind::Document || kind == UploadKind::PhotoDocument) {
        App::document(uid)->cloudKey.second = key;
    } else if (kind == UploadKind::AudioContent) {
        App::audio(uid)->cloudKey.second = key;
    }
    Xmpp::Attachment attachment = message->attachment();
    attachment.setSourceKey(key);
    if (thumb) attachment.setThumbKey(thumbKey);
    message->setAttachment(attachment);
    message->setContent(message->attachment().dumpToBody());

    QJsonArray keys{key}, files{fileNameOf(attachment.sourceUrl())};
    if (thumb) {
        keys.append(thumbKey);
        files.append(fileNameOf(attachment.thumbUrl()));
    }
    const QJsonObject storage{
        {Key::StorageKeys, keys}, {Key::StorageSize, double(size)}, {Key::StorageFiles, files}};
    message->setStorage(QString::fromUtf8(QJsonDocument(storage).toJson(QJsonDocument::Compact)));

    const QString peerName = message->with();
    if (ChatSendHost *host = Chat::chatSendHost()) {
        host->sendMessage(App::history(peerName), message, message->attention());
    } else {
        LOG_W(QStringLiteral("message %1 uploaded, nobody to send it").arg(uid));
    }
    repaintItem(message);
    // The name, not the history: the chat may be gone by then.
    QTimer::singleShot(kCapacityQueryDelayMs, qApp, [peerName] {
        if (peerName != Xmpp::selfName()) return;
        if (Xmpp::XmppManager *manager = Xmpp::manager()) (void)manager->queryOrvoCloudCapacity();
    });
}

void HistoryWidget::onPhotoUploaded(QString uid, QString key, QString thumbKey, qulonglong size) {
    completeUpload(UploadKind::PhotoContent, uid, key, thumbKey, size);
}

void HistoryWidget::onVideoUploaded(QString uid, QString key, QString thumbKey, qulonglong size) {
    completeUpload(UploadKind::Video, uid, key, thumbKey, size);
}

void HistoryWidget::onDocumentUploaded(QString uid, QString key, QString thumbKey,
                                       qulonglong size) {
    completeUpload(UploadKind::Document, uid, key, thumbKey, size);
}

void HistoryWidget::onAudioUploaded(QString uid, QString key, qulonglong size) {
    completeUpload(UploadKind::AudioContent, uid, key, QString(), size);
}

void HistoryWidget::onPhotoProgress(QString uid) {
    if (!Xmpp::messageData()->message(uid)) logUnrelated("photo", "progress updated", uid);
}

void HistoryWidget::onVideoProgress(QString uid) {
    if (!Xmpp::messageData()->message(uid)) logUnrelated("video", "progress updated", uid);
}

void HistoryWidget::onDocumentProgress(QString uid) {
    if (const Message *message = Xmpp::messageData()->message(uid)) {
        repaintItem(message);
    } else {
        logUnrelated("doc", "progress updated", uid);
    }
}

void HistoryWidget::onAudioProgress(QString uid) {
    if (const Message *message = Xmpp::messageData()->message(uid)) {
        repaintItem(message);
    } else {
        logUnrelated("audio", "progress updated", uid);
    }
}

void HistoryWidget::failUpload(UploadKind kind, const QString &uid) {
    if (!Xmpp::messageData()->message(uid)) {
        logUnrelated(wordsOf(kind).message, "upload failed", uid);
        return;
    }
    Chat::reportSendFailed(uid);
}

void HistoryWidget::onPhotoFailed(QString uid) { failUpload(UploadKind::PhotoContent, uid); }

void HistoryWidget::onVideoFailed(QString uid) { failUpload(UploadKind::Video, uid); }

void HistoryWidget::onDocumentFailed(QString uid) { failUpload(UploadKind::Document, uid); }

void HistoryWidget::onAudioFailed(QString uid) { failUpload(UploadKind::AudioContent, uid); }
