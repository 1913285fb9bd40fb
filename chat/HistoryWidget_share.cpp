// Share messages: a page another program asked to share becomes a share message in a chat,
// stored and shown at once in progress, and sent once the application server has named the
// sharing application (its name and icons complete the card); a failed lookup fails the
// message. Besides, the line above the composer and the small hooks the content calls.

#include "chat/ChatScreenHost.h"
#include "chat/ChatSendHost.h"
#include "chat/HistoryWidget.h"
#include "chat/ShareContent.h"

#include "app/ItemRegistry.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryHost.h"
#include "history/HistoryItem.h"
#include "lang/lang.h"
#include "protocol/XmppResultHandler.h"
#include "session/message/ClientIdentity.h"
#include "session/message/Message.h"
#include "session/message/MessageFactory.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

void HistoryWidget::sendShareMessage(const QString &shareJson, const QString &peerName) {
    const QString body = Chat::shareContent(shareJson);
    const QString target = validString(peerName) ? peerName : (_peer ? _peer->name() : QString());
    if (!validString(target)) return;
    std::unique_ptr<Xmpp::MessageFactory> factory(
        Xmpp::MessageFactory::factoryByType(Xmpp::Message::Share));
    if (!factory) return;
    factory->setUniqueID(Xmpp::clientMsgUniqueId());
    factory->setContent(body);
    factory->setWith(target);
    factory->setAttention(false);
    Xmpp::Message *message = factory->create();
    if (!message) return;
    Xmpp::messageData()->addMessage(target, message);
    Xmpp::messageData()->cacheMessage(target, message);

    // Drops the pending share too, unless a reply is set (the composer's own cancel after its
    // text then drops it).
    cancelReply(false);
    ChatSendHost *host = Chat::chatSendHost();
    if (ChatScreenHost *screenHost = Chat::chatScreenHost()) {
        screenHost->newMessageReceived(message);
    }
    const QString appId =
        Chat::trimmedText(QJsonDocument::fromJson(shareJson.toUtf8()).object(), "ov_share_app_id");
    if (host) {
        host->searchShareParth(appId, message->uniqueId());
    } else {
        LOG_W(QStringLiteral("Share: no content to look the application up for %1")
                  .arg(message->uniqueId()));
    }
}

void HistoryWidget::onParseShareSuccess(QString msgUID) {
    // The card completed for this message (taken also when the message is gone); the pending
    // request only when the lookup kept none.
    ChatSendHost *host = Chat::chatSendHost();
    QString content = host ? host->takeCompletedShare(msgUID) : QString();
    Xmpp::Message *message = Xmpp::messageData()->message(msgUID);
    if (!message) return;
    if (content.isEmpty()) content = cToShareContent();
    message->setContent(content);
    // Into the message's own chat, which need not be the one open now.
    const QString peer = message->with();
    if (host) host->sendMessage(App::history(peer), message, message->attention());
    if (HistoryItem *item = App::histItemById(peer, message->uniqueId())) {
        item->updateMedia(message, true);
        if (HistoryHost *content = historyHost()) content->msgUpdated(peer, item);
    }
}

void HistoryWidget::onParseShareFailed(QString msgUID) {
    if (Xmpp::Message *message = Xmpp::messageData()->message(msgUID)) {
        if (ChatSendHost *host = Chat::chatSendHost()) {
            host->chatMessageSent(Xmpp::XmppResultTimeout, msgUID);
        }
        // The content is the user's: only its length is told.
        LOG_I(QStringLiteral("paresing share message failed, send message without share icon "
                             "and name, id is %1 ,content length is %2 ")
                  .arg(msgUID)
                  .arg(message->content().size()));
    } else {
        LOG_I(QStringLiteral("paresing share message failed but it is not exit, id is %1 ")
                  .arg(msgUID));
    }
    Ui::showLayer(new InformBox(lang(lng_share_id_illegal), QString(), st::defaultBoxButton));
}

void HistoryWidget::updatePreview() {
    _previewTimer.stop();
    if (!readyToForward() && !validString(_replyToUid)) _replyCancel.hide();
    resizeEvent(nullptr);
    update();
}

void HistoryWidget::onPreviewTimeout() {}

void HistoryWidget::updateNotifySettings() {}

bool HistoryWidget::atTopImportantMsg(int &) const { return false; }

void HistoryWidget::onThumbDocumentUploaded(const QString &, const QString &, quint64) {}
