// Mentions in the composer: the @ button of a group chat, the completion list for the "@" word
// at the cursor (the group's members) and for a "#" word that starts the message (the recent
// hashtags), a chosen member put into the field as one token while the member's user name is
// recorded in the field's mention list, and what a member chosen in the group member panel
// opens.

#include "chat/ChatSendHost.h"
#include "chat/HistoryWidget.h"

#include "app/LinkTargets.h"
#include "app/apputils.h"
#include "core/settings.h"
#include "history/History.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

#include <QTextCursor>

namespace {

// The widest a mention's label may be, at 100 % interface scale.
constexpr int kMentionLabelWidth = 450;

} // namespace

QString HistoryWidget::mentionLabel(const Xmpp::User *user) {
    const QString name = user->dispalyRealName();
    return App::clipsStringToWidthWithEndIndex(name, convertScale(kMentionLabelWidth),
                                               st::taMsgField.font, name.size() - 1);
}

bool HistoryWidget::canShowAtBtn() {
    return _history && _history->getPeer() && _history->getPeer()->isGroup();
}

void HistoryWidget::onAtBtnClick() {
    QTextCursor cursor = _field.fieldTextCursor();
    const QChar before = _field.fieldCharacterAt(cursor.position() - 1);
    // The @ always starts a word of its own.
    const bool wordStart = before.unicode() == 0 || before == QLatin1Char(' ');
    cursor.insertText(wordStart ? QStringLiteral("@") : QStringLiteral(" @"));
    _field.setFieldTextCursor(cursor);
}

void HistoryWidget::checkMentionDropdown() {
    if (!_history || _showAnimation.animating()) return;
    Xmpp::Peer *peer = _history->getPeer();
    QString word;
    _field.fieldGetMentionHashtagOrBotCommandInsert(word);
    bool show = false;
    if (word.startsWith(QLatin1Char('@'))) {
        show = peer && peer->isGroup();
    } else if (word.startsWith(QLatin1Char('#'))) {
        // Only a hashtag that starts the message, after white space at most.
        const int before = _field.fieldTextCursor().position() - word.size();
        show = before >= 0 && _field.getFieldLastText().left(before).trimmed().isEmpty();
    }
    if (show) {
        _mentions.showFiltered(peer, word);
    } else if (!_mentions.isHidden()) {
        _mentions.hideStart();
    }
}

void HistoryWidget::onMentionHashtagOrBotCommandInsert(QString str, QString jid) {
    if (str.startsWith(QLatin1Char('@'))) {
        Xmpp::Peer *peer = Xmpp::peerData()->peer(jid);
        if (!peer || !peer->isUser()) return;
        _field.fieldMentionHashtagOrBotCommandInsert(
            QLatin1Char('@') + mentionLabel(peer->asUser()), jid);
    } else if (str.startsWith(QLatin1Char('#'))) {
        _field.fieldMentionHashtagOrBotCommandInsert(str, QString());
    }
}

void HistoryWidget::onChooseMember(PeerName name) {
    if (!_members.isHidden()) _members.hideStart();
    Xmpp::User *user = Xmpp::peerData()->user(name);
    if (!user) return;
    ChatSendHost *host = Chat::chatSendHost();
    if (name == Xmpp::selfName()) {
        if (host) host->showPeerProfile(user);
    } else if (Xmpp::peerData()->isContact(name)) {
        if (App::MainContentTargets *content = App::mainContentTargets()) {
            content->showPeerHistory(name, QString(), false);
        }
    } else if (Xmpp::XmppManager *manager = Xmpp::manager();
               manager && manager->userIsOnSubscription(name)) {
        (void)manager->acceptUserSubscription(name, QString(), true);
    } else if (host) {
        host->offerContactRequest(user);
    }
}
