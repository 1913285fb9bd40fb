// The context actions of the message list. Each works on the registry's context item (the
// message a menu was last opened on, by this list or by the group attention panel) and on
// the list's context link, never on where the pointer is now. What belongs to the chat screen
// (reply, forward, delete, remote destroy, selecting one message, who read a message) is
// handed to it; what belongs to the main content (forwarding into the own cloud folder, the
// category chooser, opening addresses and articles) goes through its narrow interfaces.

#include "history/HistoryInnerBase.h"

#include "app/ItemRegistry.h"
#include "app/LinkTargets.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/CategoryFiling.h"
#include "history/History.h"
#include "history/HistoryContextMenu.h"
#include "history/HistoryItem.h"
#include "history/HistoryListContent.h"
#include "history/HistoryListTraffic.h"
#include "history/HistoryWidgetBase.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/filedialog.h"

#include <QApplication>
#include <QClipboard>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

Xmpp::Message *contextMessage() { return Xmpp::messageData()->message(App::contextItem()); }

// The context history item when it is a message item (not a date, tips or the unread bar).
HistoryItem *contextMessageItem() {
    HistoryItem *item = App::histItemById(App::contextItem());
    return (item && item->type() == HistoryItemMessage) ? item : nullptr;
}

// A photo that can be saved or copied: a filled record whose full image is loaded.
bool photoReady(const PhotoData *photo) {
    return photo && photo->date && photo->full.get() && photo->full->loaded();
}

QPixmap fullPixmap(PhotoData *photo) {
    photo->full->restore();
    return photo->full->pixData();
}

PhotoData *linkPhoto(const TextLinkPtr &link) {
    if (!HistoryContextMenu::isPhotoLink(link)) return nullptr;
    return static_cast<PhotoLink *>(link.data())->photo();
}

// The message of the hovered item, else of the hovered link's item, else the context one.
Xmpp::Message *pointedMessage() {
    for (const QString &uid : {App::hoveredItem(), App::hoveredLinkItem()}) {
        if (uid.isEmpty()) continue;
        if (Xmpp::Message *message = Xmpp::messageData()->message(uid)) return message;
    }
    return contextMessage();
}

// Forwards the message into the own cloud folder and queues the new copies for category 1.
void storeInCloud(const QString &uid) {
    HistoryListContent *content = historyListContent();
    if (!content) return;
    for (const QString &stored : content->forwardMessage(Xmpp::selfName(), uid, false)) {
        if (!stored.isEmpty()) App::pushUidToStoreOrvoCloud(stored, 1);
    }
}

void chooseCategoryFor(const QVector<int> &seqNos, HistoryInnerBase *list, bool selection) {
    HistoryListContent *content = historyListContent();
    if (!content) return;
    content->chooseCloudCategory(categoryFilingCallback(seqNos, list, selection));
}

} // namespace

// ---- hand-overs to the chat screen ----

void HistoryInnerBase::replyMessage() {
    if (chatScreen) chatScreen->onReplyToMessage();
}

void HistoryInnerBase::forwardMessage() {
    if (chatScreen) chatScreen->forwardMessage();
}

void HistoryInnerBase::forwardMultiMessage() {
    if (chatScreen) chatScreen->onForwardSelected();
}

void HistoryInnerBase::deleteMessage() {
    if (chatScreen) chatScreen->deleteMessage();
}

void HistoryInnerBase::remoteDestroyMessage() {
    if (chatScreen) chatScreen->remoteDestroyMessage();
}

void HistoryInnerBase::remoteDestroyMultiMessage() {
    if (chatScreen) chatScreen->onRemoteDestroySelected();
}

void HistoryInnerBase::selectMessage() {
    if (chatScreen) chatScreen->selectMessage();
}

void HistoryInnerBase::clearSelectedMessage() {
    if (chatScreen) chatScreen->onClearOneSelected();
}

void HistoryInnerBase::groupMessageStatusFetch() {
    if (chatScreen) chatScreen->groupMessageStatusFetch();
}

void HistoryInnerBase::mentionContextPeer() {
    const Xmpp::Message *message = contextMessage();
    if (!message || !chatScreen) return;
    Xmpp::Peers *peers = Xmpp::peerData();
    if (!peers->peer(message->with()) || !peers->peer(message->src())) return;
    const QString nick = peers->groupMemberNick(message->with(), message->src());
    chatScreen->onMentionHashtagOrBotCommandInsert(QStringLiteral("@") + nick, message->src());
}

// ---- the own cloud folder ----

void HistoryInnerBase::setMsgToCategory() {
    const HistoryItem *item = contextMessageItem();
    if (!item || item->serviceMsg() || !item->message()) return;
    const int seqNo = item->message()->seqNo();
    // A message the server has not numbered yet cannot be filed.
    if (seqNo <= 0) return;
    chooseCategoryFor({seqNo}, this, false);
}

void HistoryInnerBase::setMsgsToCategory() {
    QMap<QString, HistoryItem *> items;
    fillSelectedItems(items, false);
    QVector<int> seqNos;
    for (const HistoryItem *item : qAsConst(items)) {
        if (item->type() != HistoryItemMessage || !item->message()) continue;
        if (item->message()->seqNo() > 0) seqNos.push_back(item->message()->seqNo());
    }
    chooseCategoryFor(seqNos, this, true);
}

void HistoryInnerBase::storeToOrvoCloud() {
    const HistoryItem *item = contextMessageItem();
    if (!item || item->serviceMsg() || !cSecurityMode()) return;
    storeInCloud(item->uuid());
}

// Works on the selection alone: the menu that offered it is gone by the time the action runs.
void HistoryInnerBase::storeMultiToOrvoCloud() {
    if (!cSecurityMode()) return;
    QMap<QString, HistoryItem *> items;
    fillSelectedItems(items, false);
    for (const HistoryItem *item : qAsConst(items)) {
        if (item->type() == HistoryItemMessage && item->message()) {
            storeInCloud(item->message()->uniqueId());
        }
    }
    clearSelectedItems(false);
}

// ---- opening ----

void HistoryInnerBase::openArticle() {
    const Xmpp::Message *message = pointedMessage();
    App::MainContentTargets *content = App::mainContentTargets();
    if (!message || !content) return;
    const QJsonDocument document = QJsonDocument::fromJson(message->content().toUtf8());
    const QJsonObject first = document.array().at(0).toObject();
    content->openChannelArticelUrl(first.value(QStringLiteral("channel_inner_id")).toString(),
                                   first.value(QStringLiteral("article_id")).toString(),
                                   message->content());
}

// The address comes from the peer's share message: the main content opens it only by the
// program's rules for outside addresses.
void HistoryInnerBase::openUrl() {
    const Xmpp::Message *message = pointedMessage();
    App::MainContentTargets *content = App::mainContentTargets();
    if (!message || !content) return;
    const QJsonObject share = QJsonDocument::fromJson(message->content().toUtf8()).object();
    const QString url = share.value(QStringLiteral("ov_share_web_url")).toString().trimmed();
    if (!url.isEmpty()) content->openUrl(url, false);
}

void HistoryInnerBase::openContextFile() {
    const Xmpp::Message *message = contextMessage();
    if (!message) return;
    const QString uid = message->uniqueId();
    switch (message->type()) {
    case Xmpp::Message::File: DocumentOpenLink(App::document(uid)).onClick(Qt::LeftButton); break;
    case Xmpp::Message::Audio: AudioOpenLink(App::audio(uid)).onClick(Qt::LeftButton); break;
    case Xmpp::Message::Video: VideoOpenLink(App::video(uid)).onClick(Qt::LeftButton); break;
    default: break;
    }
}

// Links find their message through the hovered-link item: it names the context item for the
// click.
void HistoryInnerBase::openContextUrl() {
    const QString hoveredBefore = App::hoveredLinkItem();
    App::hoveredLinkItem(App::contextItem());
    if (contextMenuLink) contextMenuLink->onClick(Qt::LeftButton);
    App::hoveredLinkItem(hoveredBefore);
}

void HistoryInnerBase::onOpenAttentionContextImage() {
    TWindow *window = App::wnd();
    if (window && !App::contextItem().isEmpty()) {
        window->showSingleMsgPhoto(App::photo(App::contextItem()));
    }
}

void HistoryInnerBase::showContextInFolder() {
    const Xmpp::Message *message = contextMessage();
    if (!message) return;
    const QString uid = message->uniqueId();
    QString path;
    switch (message->type()) {
    case Xmpp::Message::File: path = App::document(uid)->already(true); break;
    case Xmpp::Message::Audio: path = App::audio(uid)->already(true); break;
    case Xmpp::Message::Video: path = App::video(uid)->already(true); break;
    default: break;
    }
    if (!path.isEmpty()) App::showReceivedInFolder(path);
}

// Stops the running download of the context link's media.
void HistoryInnerBase::cancelContextDownload() {
    const TextLinkPtr &link = contextMenuLink;
    if (auto *video = dynamic_cast<VideoLink *>(link.data())) {
        if (video->video()) video->video()->cancel();
    } else if (auto *audio = dynamic_cast<AudioLink *>(link.data())) {
        if (audio->audio()) audio->audio()->cancel();
    } else if (auto *document = dynamic_cast<DocumentLink *>(link.data())) {
        if (document->document()) document->document()->cancel();
    }
}

// ---- saving and copying ----

bool HistoryInnerBase::writeJpeg(const QImage &image, const QString &path) {
    QImageWriter writer(path, "JPG");
    if (writer.write(image)) return true;
    LOG_W(QStringLiteral("Save image: the picture could not be written: %1")
              .arg(writer.errorString()));
    if (TWindow *window = App::wnd()) {
        window->showLayer(new InformBox(lang(lng_save_image_failed)));
    }
    return false;
}

void HistoryInnerBase::saveImage(PhotoData *photo) {
    if (!photoReady(photo)) return;
    QString file;
    const bool accepted = filedialogGetSaveFile(
        file, lang(lng_save_photo), QStringLiteral("JPEG Image (*.jpg);;") + cFileFilterAll(),
        filedialogDefaultName(QStringLiteral("photo"), QStringLiteral(".jpg"), QString(), false));
    if (!accepted || file.isEmpty() || !photoReady(photo)) return;
    writeJpeg(fullPixmap(photo).toImage(), file);
}

void HistoryInnerBase::copyImage(PhotoData *photo) {
    if (photoReady(photo)) QApplication::clipboard()->setPixmap(fullPixmap(photo));
}

void HistoryInnerBase::saveContextImage() { saveImage(linkPhoto(contextMenuLink)); }

void HistoryInnerBase::onSaveAttentionContextImage() {
    if (!App::contextItem().isEmpty()) saveImage(App::photo(App::contextItem()));
}

void HistoryInnerBase::copyContextImage() { copyImage(linkPhoto(contextMenuLink)); }

void HistoryInnerBase::onCopyAttentionContextImage() {
    if (!App::contextItem().isEmpty()) copyImage(App::photo(App::contextItem()));
}

void HistoryInnerBase::saveContextFile() {
    const Xmpp::Message *message = contextMessage();
    if (!message) return;
    const QString uid = message->uniqueId();
    switch (message->type()) {
    case Xmpp::Message::File: DocumentSaveLink::doSave(App::document(uid), true); break;
    case Xmpp::Message::Audio: AudioSaveLink::doSave(App::audio(uid), true); break;
    case Xmpp::Message::Video: VideoSaveLink::doSave(App::video(uid), true); break;
    default: break;
    }
}

void HistoryInnerBase::copyContextText() {
    const Xmpp::Message *message = contextMessage();
    if (!message || message->type() != Xmpp::Message::Text) return;
    if (!message->content().isEmpty()) QApplication::clipboard()->setText(message->content());
}

void HistoryInnerBase::copyContextUrl() {
    if (!contextMenuLink) return;
    const QString text = contextMenuLink->encoded();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// ---- the attention mark ----

// Marks or unmarks the message in its group. A message the server has not numbered yet (0)
// has nothing to mark.
void HistoryInnerBase::addToAttention() {
    const HistoryItem *item = contextMessageItem();
    if (!item || !history || !history->getPeer() || item->uuid().isEmpty()) return;
    const Xmpp::Message *message = Xmpp::messageData()->message(item->uuid());
    if (!message || message->seqNo() <= 0) return;
    historyListTraffic()->groupAttentionMsgSet(message->with(), quint64(message->seqNo()),
                                               !message->attention());
}
