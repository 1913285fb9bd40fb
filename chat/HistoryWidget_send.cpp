// What the composer reports about its text and sending: the send with the group attention rule
// and the list of mentioned users, what is reset after a text went out, the upkeep of the
// per-group mention lists while the text changes, the link re-parse, the cancel key, and the
// bot menu's link and text items.

#include "chat/ChatSendHost.h"
#include "chat/HistoryWidget.h"

#include "app/LinkTargets.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "history/HistoryInner.h"
#include "history/HistoryRights.h"
#include "protocol/XmppResultHandler.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"

#include <QRegularExpression>

namespace {

ChatSendHost *gSendHost = nullptr;

// The user of that name whose display name the text holds (case-sensitive), whole or as the
// elided label a mention inserts for a long name; else null. A name that is not a known user
// gives null too, which `known` tells apart.
Xmpp::User *mentionedUser(const QString &name, const QString &text, bool *known = nullptr) {
    Xmpp::Peer *peer = Xmpp::peerData()->peer(name);
    Xmpp::User *user = peer && peer->isUser() ? peer->asUser() : nullptr;
    if (known) *known = user != nullptr;
    if (!user) return nullptr;
    const QString shown = user->dispalyRealName();
    if (text.contains(shown, Qt::CaseSensitive)) return user;
    const QString label = HistoryWidget::mentionLabel(user);
    return label != shown && text.contains(label, Qt::CaseSensitive) ? user : nullptr;
}

} // namespace

namespace Chat {

ChatSendHost *chatSendHost() { return gSendHost; }

ChatSendHost *setChatSendHost(ChatSendHost *host) {
    ChatSendHost *was = gSendHost;
    gSendHost = host;
    return was;
}

void reportSendFailed(const QString &uid) {
    if (ChatSendHost *host = chatSendHost()) {
        host->chatMessageSent(Xmpp::XmppResultTimeout, uid);
    } else {
        LOG_W(QStringLiteral("message %1 failed, nobody to report it to").arg(uid));
    }
}

} // namespace Chat

bool HistoryWidget::attentionAllowed(Xmpp::Peer *peer) {
    return HistoryRights::attentionOnSend(peer ? peer->asGroup() : nullptr);
}

void HistoryWidget::onFieldSend(bool ctrlShiftEnter) { onSend(ctrlShiftEnter, QString()); }

void HistoryWidget::onSendBtnClick() { onSend(false, QString()); }

void HistoryWidget::onSend(bool ctrlShiftEnter, QString replyTo) {
    Q_UNUSED(ctrlShiftEnter); // Ctrl+Shift+Enter sends the same as Enter
    if (!_history) return;
    Xmpp::Peer *peer = _history->getPeer();
    Xmpp::Group *group = peer && peer->isGroup() ? peer->asGroup() : nullptr;

    bool attention = isInAttention();
    if (attention) {
        hideAttention(false);
        attention = attentionAllowed(peer);
    }
    if (!validString(replyTo) && validString(_replyToUid)) replyTo = _replyToUid;

    const QString text = _field.getFieldLastText();
    QStringList atNames;
    if (group && !_field.atList().isEmpty()) {
        for (const QString &name : _field.atList()) {
            if (mentionedUser(name, text)) atNames.append(name);
        }
        _mentionLists.remove(group->name());
        _field.clearAt();
    }

    if (readyToShare()) sendShareMessage(cToShareContent(), QString());

    if (ChatSendHost *host = Chat::chatSendHost()) {
        (void)host->sendTextMessage(_history, text, replyTo, atNames, attention);
    } else {
        LOG_W(QStringLiteral("Send: no content to send the text through"));
    }

    cancelReply(false);
    setFieldText(QString());
    _saveDraftText = true;
    _saveDraftStart = getms();
    onDraftSave(false);

    if (!_members.isHidden()) _members.hideStart();
    if (!_mentions.isHidden()) _mentions.hideStart();
    if (!_screenShotMenu.isHidden()) _screenShotMenu.hideStart();
    if (!_attachMenu.isHidden()) _attachMenu.hideStart();
    if (!_emojiPan.isHidden()) _emojiPan.hideStart();

    _field.setFieldFocus();
}

void HistoryWidget::onFieldCancelled() { onCancel(); }

void HistoryWidget::onCancel() {
    if (ChatSendHost *host = Chat::chatSendHost()) host->showDialogs();
    emit cancelled();
}

void HistoryWidget::onFieldTabbed() {
    if (_mentions.isHidden()) return;
    const QString selected = _mentions.getSelected();
    if (!selected.isEmpty()) _field.fieldMentionHashtagOrBotCommandInsert(selected, QString());
}

void HistoryWidget::onFieldFocused() {
    if (_list) _list->clearSelectedItems(true);
}

void HistoryWidget::onFieldSpacedReturnedPasted() { onPreviewParse(); }

void HistoryWidget::onPreviewParse() {
    if (!_previewCancelled) _field.fieldParseLinks();
}

void HistoryWidget::onFieldLinksChanged() {}

void HistoryWidget::onFieldContentChanged() {
    if (!_history || !_history->getPeer() || !_history->getPeer()->isGroup()) return;
    const QString groupName = _history->getPeer()->name();
    const auto kept = _mentionLists.constFind(groupName);
    const bool hadEntry = kept != _mentionLists.cend();
    if (hadEntry && _field.atList().size() < kept->size()) _field.setAtList(*kept);

    const QString text = _field.getFieldLastText();
    QStringList shown;
    const QStringList names = _field.atList();
    int index = 0; // where the name stands in the field's list as it shrinks
    for (const QString &name : names) {
        bool known = false;
        if (mentionedUser(name, text, &known)) {
            shown.append(Xmpp::peerData()->groupMemberNick(groupName, name));
            ++index;
        } else if (known) {
            _field.removeAt(index);
        } else {
            ++index;
        }
    }

    const QStringList now = _field.atList();
    if (hadEntry) {
        if (_mentionLists.value(groupName) != now) _mentionLists.insert(groupName, now);
    } else if (!now.isEmpty()) {
        _mentionLists.insert(groupName, now);
    }
    _mentions.setAtList(shown);
}

void HistoryWidget::onMuteUnmuteBtnClick() {}

void HistoryWidget::onClickURL(QString url) {
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z]+://"));
    if (!scheme.match(url).hasMatch()) url.prepend(QStringLiteral("http://"));
    // The content's opening refuses every scheme but http, https, ftp and mailto, and gives
    // the access token only to the application server over HTTPS.
    if (App::MainContentTargets *content = App::mainContentTargets()) {
        content->openUrl(url, true);
    }
}

void HistoryWidget::onClickText(QString text) {
    if (!_history) return;
    if (ChatSendHost *host = Chat::chatSendHost()) {
        (void)host->sendTextMessage(_history, text, QString(), QStringList(), false);
    }
}
