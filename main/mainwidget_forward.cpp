// Forwarding: messages copied into another chat as new messages of the own account. A forward
// is taken up (refused for chats that may not take it, a bot chat saying which kind it cannot
// take), kept as the forwarding selection with the bar's texts, and sent when the user next
// sends a text or a card in the target chat.
// Nothing of a forwarded message is reused: texts, cards and shares get a fresh uid, channel
// articles one new message per article, media a new upload from the local copy. Beside it the
// link put into a chat's draft, reading a chat on the server, and the refresh of items whose
// web-page preview changed.

#include "main/mainwidget.h"

#include "app/ItemRegistry.h"
#include "app/MediaRegistries.h"
#include "app/window.h"
#include "history/History.h"
#include "history/HistoryItem.h"
#include "history/HistoryTexts.h"
#include "history/HistoryTypes.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/message/MessageFactory.h"
#include "session/peer/Peer.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "storage/localstorage.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace {

bool showsChat(const MainHistory *screen, const QString &peerName) {
    return screen->peer() && screen->peer()->name() == peerName;
}

void inform(TWindow *window, const QString &text) {
    if (window) window->showLayer(new InformBox(text, QString(), st::defaultBoxButton));
}

Xmpp::Group *groupOf(Xmpp::Peer *peer) {
    return peer && peer->isGroup() ? peer->asGroup() : nullptr;
}

// A muted group takes messages from its owner only.
bool mutedForMe(Xmpp::Peer *peer) {
    Xmpp::Group *group = groupOf(peer);
    return group && group->forbiddenState() && group->owner() != Xmpp::selfName();
}

bool voiceOnly(Xmpp::Peer *peer) {
    Xmpp::Group *group = groupOf(peer);
    return group && group->voiceState();
}

// Why a bot chat cannot take a message of this kind from the person, in the words the other
// ways of sending it there use; empty when it takes it. A bot reads the person's texts and
// takes shares and media as any chat does, but no contact card and no channel article.
QString refusedByBot(Xmpp::Message::ChatMessageType type) {
    if (type == Xmpp::Message::Card) return lang(lng_bot_not_support_send_card);
    if (type == Xmpp::Message::ChannelArticle) return lang(lng_channel_cant_share_to_bot);
    return QString();
}

// The refusal of the first message of the selection that a bot chat cannot take; empty when
// it takes them all.
QString refusedByBot(const QMap<QString, HistoryItem *> &selection) {
    for (const HistoryItem *item : selection) {
        const Xmpp::Message *message = item ? item->message() : nullptr;
        const QString why = message ? refusedByBot(message->type()) : QString();
        if (!why.isEmpty()) return why;
    }
    return QString();
}

bool carriesAudio(const HistoryItem *item) {
    const HistoryMedia *media = item->getMedia();
    return media && media->type() == MediaTypeAudio;
}

// The selection in the order its messages were written: by time, then by uid. The map is
// keyed by random uids, so its own order says nothing.
QList<HistoryItem *> inWrittenOrder(const QMap<QString, HistoryItem *> &selection) {
    QList<HistoryItem *> items = selection.values();
    const auto time = [](const HistoryItem *item) {
        return item->message() ? item->message()->timestampUint() : quint64(0);
    };
    std::stable_sort(items.begin(), items.end(), [&](const HistoryItem *a, const HistoryItem *b) {
        const quint64 ta = time(a), tb = time(b);
        return ta != tb ? ta < tb : a->uuid() < b->uuid();
    });
    return items;
}

// One article of a channel message, as a forwarded copy carries it.
QJsonObject forwardedArticle(const QJsonObject &article) {
    QJsonObject out;
    for (const char *key :
         {"article_id", "channel_inner_id", "title", "digest", "title_img_key", "channel_name"}) {
        out.insert(QLatin1String(key), article.value(QLatin1String(key)).toString());
    }
    const QJsonValue updated = article.value(QLatin1String("update_time"));
    out.insert(QStringLiteral("update_time"),
               updated.isUndefined() ? QJsonValue(QJsonValue::Null) : updated);
    if (article.contains(QLatin1String("allow_forwarding"))) {
        out.insert(QStringLiteral("allow_forwarding"),
                   article.value(QLatin1String("allow_forwarding")).toBool());
    }
    return out;
}

QString existingLocalCopy(const QString &uid) {
    const FileLocation location = Local::readFileLocation(uid, true);
    return !location.isEmpty() && QFileInfo::exists(location.fname) ? location.fname : QString();
}

} // namespace

bool MainWidget::onForward(const QString &peerName, ForwardWhatMessages what) {
    Xmpp::Peer *target = peerName.isEmpty() ? nullptr : Xmpp::peerData()->peer(peerName);
    const bool voice = voiceOnly(target);
    if (!target || mutedForMe(target) ||
        (voice && (what == ForwardPressedMessage || what == ForwardPressedLinkMessage ||
                   what == ForwardBrowserArticle))) {
        inform(_window, lang(lng_forward_cant));
        return false;
    }
    _history->cancelReply(false);
    _toForward.clear();

    switch (what) {
    case ForwardSelectedMessages:
        if (_overview) {
            _overview->fillSelectedItems(_toForward, false);
        } else {
            _history->fillSelectedItems(_toForward, false);
        }
        break;
    case ForwardContextMessage:
    case ForwardPressedMessage:
    case ForwardPressedLinkMessage: {
        const QString uid = what == ForwardContextMessage   ? App::contextItem()
                            : what == ForwardPressedMessage ? App::pressedItem()
                                                            : App::pressedLinkItem();
        HistoryItem *item = App::histItemById(uid);
        if (item && item->type() == HistoryItemMessage && !item->uuid().isEmpty()) {
            _toForward.insert(item->uuid(), item);
        }
        break;
    }
    case ForwardBrowserArticle: {
        updateForwardingTexts();
        QString question;
        if (target->isCustomerServer()) {
            inform(_window, lang(lng_channel_cant_share_to_customer_server));
        } else if (target->isChannel()) {
            inform(_window, lang(lng_channel_cant_share_to_channel));
        } else if (target->isBot()) {
            inform(_window, lang(lng_channel_cant_share_to_bot));
        } else if (target->isSelf()) {
            question = lang(lng_channel_share_to_orvo_cloud);
        } else if (target->isUser()) {
            question = lng_channel_share_to_friend(lt_recipient, target->displayName());
        } else if (target->isGroup()) {
            question = lng_channel_share_to_group(lt_recipient, target->displayName());
        }
        if (question.isEmpty() || !_window) return true;
        auto *box = new ConfirmBox(question);
        connect(box, &ConfirmBox::confirmed, this, [this, peerName] {
            const auto &current = browserHelperOpeners().currentArticleContent;
            (void)forwardArticles(peerName, current ? current() : QString(), false);
        });
        _window->showLayer(box);
        return true;
    }
    }

    // Only voice messages go into a voice-only group; a refused selection is dropped, so that
    // the next text sent there does not take it along.
    if (voice && std::any_of(_toForward.cbegin(), _toForward.cend(),
                             [](const HistoryItem *item) { return !carriesAudio(item); })) {
        _toForward.clear();
        updateForwardingTexts();
        inform(_window, lang(lng_forward_cant));
        return false;
    }
    // A bot chat takes the selection only whole, as a voice-only group does, and says what
    // it cannot take.
    if (target->isBot()) {
        const QString why = refusedByBot(_toForward);
        if (!why.isEmpty()) {
            _toForward.clear();
            updateForwardingTexts();
            inform(_window, why);
            return false;
        }
    }
    updateForwardingTexts();
    showPeerHistory(peerName, target->firstUnreadMessage(), false);
    _history->onClearSelected();
    _history->updateForwarding(false);
    return true;
}

bool MainWidget::hasForwardingItems() const { return !_toForward.isEmpty(); }

void MainWidget::updateForwardingTexts() {
    if (_toForward.isEmpty()) {
        _toForwardFrom.setText(st::msgServiceNameFont, QString(), _textNameOptions);
        _toForwardText.setText(st::msgFont, QString(), _textDlgOptions);
        return;
    }
    const QList<HistoryItem *> items = inWrittenOrder(_toForward);
    QList<Xmpp::Peer *> senders;
    QStringList seen;
    for (const HistoryItem *item : items) {
        Xmpp::Peer *from = item->from();
        if (!from || seen.contains(from->name())) continue;
        seen << from->name();
        senders << from;
    }
    QString from;
    if (senders.size() == 1) {
        from = senders.front()->displayName();
    } else if (senders.size() == 2) {
        from = lng_forwarding_from_two(lt_user, senders.at(0)->displayName(), lt_second_user,
                                       senders.at(1)->displayName());
    } else if (senders.size() > 2) {
        from = lng_forwarding_from(lt_user, senders.front()->displayName(), lt_count,
                                   senders.size() - 1);
    }
    const QString text = items.size() > 1 ? QString(lng_forward_messages(lt_count, items.size()))
                                          : gFrowardText(items.front()->uuid());
    _toForwardFrom.setText(st::msgServiceNameFont, from, _textNameOptions);
    _toForwardText.setText(st::msgFont, text, _textDlgOptions);
}

void MainWidget::fillForwardingInfo(Text *&from, Text *&text, bool &serviceColor,
                                    ImagePtr &preview) {
    if (_toForward.isEmpty()) return;
    updateForwardingTexts();
    from = &_toForwardFrom;
    text = &_toForwardText;
    HistoryItem *single = _toForward.size() == 1 ? _toForward.first() : nullptr;
    HistoryMedia *media = single ? single->getMedia() : nullptr;
    serviceColor = !single || media || single->serviceMsg();
    if (media && media->hasReplyPreview()) preview = media->replyPreview();
}

void MainWidget::cancelForwarding() {
    if (_toForward.isEmpty()) return;
    _toForward.clear();
    updateForwardingTexts();
    _history->forwardingCancelled();
}

void MainWidget::finishForwarding(History *history, bool attention) {
    if (!history) return;
    const QString peerName = history->peerName();
    Xmpp::Peer *target = history->getPeer();
    if (!_toForward.isEmpty()) {
        readServerHistory(history, false);
        if (!target || target->isChannel()) {
            cancelForwarding();
            return;
        }
        const QList<HistoryItem *> items = inWrittenOrder(_toForward);
        if (target->isCustomerServer()) {
            for (const HistoryItem *item : items) {
                const Xmpp::Message *message = item->message();
                if (!message) {
                    cancelForwarding();
                    return;
                }
                const auto type = message->type();
                if (type == Xmpp::Message::Card || type == Xmpp::Message::File ||
                    type == Xmpp::Message::Video) {
                    inform(_window, lang(lng_attach_unsupported_msg_send_to_orvo_pondra));
                    cancelForwarding();
                    return;
                }
            }
        }
        // Decided before anything is sent: sending may replace items of the selection.
        QStringList uids;
        const bool self = target->isSelf(), voice = voiceOnly(target), bot = target->isBot();
        for (const HistoryItem *item : items) {
            const Xmpp::Message *message = item->message();
            if (!message) continue;
            if (self ? !item->canStoreToOrvo() : !item->canForward()) continue;
            if (voice && message->type() != Xmpp::Message::Audio) continue;
            if (bot && !refusedByBot(message->type()).isEmpty()) continue;
            uids << item->uuid();
        }
        _forwardingBatch = true;
        _forwardMissing = false;
        for (const QString &uid : uids) (void)forwardMessage(peerName, uid, attention);
        _forwardingBatch = false;
        if (std::exchange(_forwardMissing, false)) missingLocalCopy(peerName);
        peerMessagesUpdated(peerName);
        cancelForwarding();
    }
    historyToDown(history);
    dialogsToUp();
    peerMessagesUpdated(peerName);
}

QStringList MainWidget::forwardMessage(QString peerName, QString msgUid, bool attention) {
    Xmpp::Message *message = Xmpp::messageData()->message(msgUid);
    if (!message || message->burnType() == Xmpp::Message::BurnShould) return {};
    const Xmpp::Message::ChatMessageType type = message->type();
    if (type == Xmpp::Message::GroupVote || type == Xmpp::Message::GroupReview) return {};
    History *history = App::historyLoaded(peerName);
    if (!history) return {};
    switch (type) {
    case Xmpp::Message::ChannelArticle:
        return forwardArticles(peerName, message->content(), attention);
    case Xmpp::Message::Audio:
    case Xmpp::Message::Image:
    case Xmpp::Message::Video:
    case Xmpp::Message::File: return forwardFile(peerName, msgUid, type, attention);
    default: break;
    }
    std::unique_ptr<Xmpp::MessageFactory> factory(Xmpp::MessageFactory::factoryByType(type));
    if (!factory) return {};
    factory->setContent(message->content());
    factory->setWith(peerName);
    factory->setAttachment(message->attachment());
    factory->setAttention(attention);
    Xmpp::Message *copy = factory->create();
    if (!copy) return {};
    Xmpp::messageData()->addMessage(peerName, copy);
    Xmpp::messageData()->cacheMessage(peerName, copy);
    history->addNewMessage(copy, NewMessageUnread);
    sendMessage(history, copy, attention);
    return {copy->uniqueId()};
}

QStringList MainWidget::forwardArticles(QString peerName, QString articles, bool attention) {
    History *history = App::historyLoaded(peerName);
    if (!history) return {};
    const QJsonDocument document = QJsonDocument::fromJson(articles.toUtf8());
    if (!document.isArray()) return {};
    QStringList uids;
    for (const QJsonValue &article : document.array()) {
        std::unique_ptr<Xmpp::MessageFactory> factory(
            Xmpp::MessageFactory::factoryByType(Xmpp::Message::ChannelArticle));
        if (!factory) break;
        const QJsonArray one{forwardedArticle(article.toObject())};
        factory->setContent(QString::fromUtf8(QJsonDocument(one).toJson(QJsonDocument::Compact)));
        factory->setWith(peerName);
        factory->setAttention(attention);
        Xmpp::Message *message = factory->create();
        if (!message) continue;
        Xmpp::messageData()->addMessage(peerName, message);
        Xmpp::messageData()->cacheMessage(peerName, message);
        history->addNewMessage(message, NewMessageUnread);
        sendMessage(history, message, attention);
        uids << message->uniqueId();
    }
    return uids;
}

QStringList MainWidget::forwardFile(QString peerName, QString msgUid,
                                    Xmpp::Message::ChatMessageType type, bool attention) {
    QString uid;
    switch (type) {
    case Xmpp::Message::Image: {
        PhotoData *photo = App::photo(msgUid);
        if (!photo || photo->full->isNull() || !photo->full->loaded()) {
            missingLocalCopy(peerName);
            return {};
        }
        const QImage full = photo->full->pixData().toImage();
        const QImage thumb = !photo->thumb->isNull() && photo->thumb->loaded()
                                 ? photo->thumb->pixData().toImage()
                                 : QImage();
        uid = _history->uploadPhotoContent(full, thumb, attention, QString(), peerName);
        break;
    }
    case Xmpp::Message::Audio: {
        AudioData *audio = App::audio(msgUid);
        if (!audio || audio->duration <= 0) return {};
        QByteArray bytes = audio->data();
        if (bytes.isEmpty()) {
            QFile file(audio->already(true));
            if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        if (bytes.isEmpty()) {
            missingLocalCopy(peerName);
            return {};
        }
        uid = _history->uploadAudioContent(bytes, audio->duration, attention, QString(), peerName);
        break;
    }
    case Xmpp::Message::Video: {
        const QString path = existingLocalCopy(msgUid);
        if (path.isEmpty()) {
            missingLocalCopy(peerName);
            return {};
        }
        // The preview from the record's thumbnail bytes, else from its picture.
        QImage thumb;
        VideoData *video = App::video(msgUid);
        if (video && !video->thumb->isNull()) {
            thumb = QImage::fromData(video->thumb->savedData());
            if (thumb.isNull() && video->thumb->loaded()) thumb = video->thumb->pixData().toImage();
        }
        uid = _history->uploadVideoPath(path, thumb, attention, QString(), peerName);
        break;
    }
    case Xmpp::Message::File: {
        const QString path = existingLocalCopy(msgUid);
        if (path.isEmpty()) {
            missingLocalCopy(peerName);
            return {};
        }
        uid = _history->uploadDocumentPath(path, attention, QString(), peerName);
        break;
    }
    default: return {};
    }
    return uid.isEmpty() ? QStringList() : QStringList{uid};
}

void MainWidget::missingLocalCopy(const QString &peerName) {
    if (_forwardingBatch) {
        _forwardMissing = true;
        return;
    }
    inform(_window, peerName == Xmpp::selfName() ? lang(lng_collect_cant_need_download_first)
                                                 : lang(lng_forward_cant_need_download_first));
}

QStringList MainWidget::forwardArticlesFromWebbroswer(QString peerName, QString articles) {
    const QStringList uids = forwardArticles(peerName, articles, false);
    if (!uids.isEmpty() && showsChat(_history, peerName)) {
        _history->peerMessagesUpdated();
        _history->fastShowAtEnd();
    }
    return uids;
}

bool MainWidget::onShareUrl(const QString &peerName, const QString &link, const QString &text) {
    Xmpp::Peer *peer = peerName.isEmpty() ? nullptr : Xmpp::peerData()->peer(peerName);
    History *history = peer ? App::history(peerName) : nullptr;
    if (!peer || mutedForMe(peer) || voiceOnly(peer) || !history) {
        inform(_window, lang(lng_share_cant));
        return false;
    }
    history->setDraft(link + QLatin1Char('\n') + text);
    MessageCursor &cursor = history->getDraftCursor();
    // The text after the link is selected, so that typing replaces it.
    cursor.anchor = link.size() + 1;
    cursor.position = cursor.anchor + text.size();
    history->setDraftPreviewCancelled(false);
    if (showsChat(_history, peerName)) {
        _history->applyDraft(true);
    } else {
        showPeerHistory(peerName, peer->firstUnreadMessage(), false);
    }
    return true;
}

void MainWidget::readServerHistory(History *history, bool force) {
    Xmpp::Peer *peer = history ? history->getPeer() : nullptr;
    if (!peer || (!force && !history->getUnreadCount())) return;
    const QString last = peer->lastMessage();
    if (last.isEmpty()) return;
    // Outside security mode only the customer-service chat is read on the server.
    if (!cSecurityMode() && peer->name() != Xmpp::customerServer()) return;
    history->inboxRead(QString());
    if (Xmpp::Message *message = Xmpp::messageData()->message(last)) {
        sendReadRequest(peer->name(), message->timestamp().toULongLong());
    }
}

void MainWidget::dialogsToUp() { _dialogs->dialogsToUp(); }

void MainWidget::peerMessagesUpdated(const QString &peerName) {
    if (showsChat(_history, peerName)) _history->peerMessagesUpdated();
}

void MainWidget::webPageUpdated(WebPageData *page) {
    if (!page) return;
    _webPagesUpdated.insert(page->id, true);
    _webPageUpdater.start(0);
}

void MainWidget::webPagesUpdate() {
    if (_webPagesUpdated.isEmpty()) return;
    _webPageUpdater.stop();
    const App::WebPageItems &items = *App::webPageItems();
    for (auto i = _webPagesUpdated.cbegin(), e = _webPagesUpdated.cend(); i != e; ++i) {
        const auto shown = items.constFind(App::webPage(i.key()));
        if (shown == items.cend()) continue;
        for (auto j = shown->cbegin(), end = shown->cend(); j != end; ++j) {
            j.key()->initDimensions();
            itemResized(j.key(), false);
        }
    }
    _webPagesUpdated.clear();
}
