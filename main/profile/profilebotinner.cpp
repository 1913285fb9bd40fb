/*
 * Ties a bot's profile page to the registry and to the session's signals. The page keeps the bot's
 * name and looks the bot up again for each use, while reloadData() copies the texts and the
 * subscription into the state that layout and painting share. Buttons and links are placed in
 * resizeEvent(), shown or hidden in showAll(), and the headings around them are drawn in
 * paintEvent(), so a change to one of the three has to be matched in the others.
 */
#include "main/profile/profilebotinner.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "lang/lang.h"
#include "main/profile/profileqrcode.h"
#include "session/login/XmppManager.h"
#include "session/peer/Bot.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>
#include <QResizeEvent>

ProfileBotInner::ProfileBotInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer)
    : ProfileSubscriptionInner(
          profile, scroll, peer,
          {lang(lng_bot_enter_bot), lang(lng_bot_subscribe_btn), lang(lng_profile_share_bot)}) {
    // The page finds its bot by name in the registry, so a bot that is not there yet is added
    // first; otherwise bot() would stay null and the page would have no height.
    if (peer && !bot() && peer->isBot()) Xmpp::peerData()->addBot(peer->asBot(), false);
    reloadData();

    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::subscribeBotResult, this,
                &ProfileBotInner::onSubscribeBotResult);
        connect(manager, &Xmpp::XmppManager::unsubscribeBotResult, this,
                &ProfileBotInner::onUnsubscribeBotResult);
        connect(manager, &Xmpp::XmppManager::searchBotResult, this,
                &ProfileBotInner::onSearchBotResult);
        connect(manager, &Xmpp::XmppManager::peersBotsUpdated, this,
                &ProfileBotInner::onBotsUpdated);
    }
    connect(_subscribe, &FlatButton::clicked, this, &ProfileBotInner::onSubscribeBot);
    connect(_qrCodeLink, &LinkButton::clicked, this, &ProfileBotInner::onCreateQrcode);

    App::setContextItem(QString());
    // Called directly to place the children before showAll() shows them; the handler ignores its
    // argument, so null is fine here.
    resizeEvent(nullptr);
    showAll();
}

Xmpp::Peer *ProfileBotInner::peer() const { return bot(); }

Xmpp::Bot *ProfileBotInner::bot() const {
    return peerName().isEmpty() ? nullptr : Xmpp::peerData()->bot(peerName());
}

bool ProfileBotInner::actionsShown() const {
    // True exactly when showAll() leaves a link visible: search and clear need a subscription, the
    // QR code a public bot. A private bot without a subscription has none, so its heading is left
    // out too.
    Xmpp::Bot *shown = bot();
    return shown && (_subscribed || shown->isPublic());
}

void ProfileBotInner::reloadData() {
    _subscribed = !peerName().isEmpty() && Xmpp::peerData()->isBotSubsribed(peerName());
    if (Xmpp::Bot *shown = bot()) {
        takeCard(shown, shown->nickname(), shown->description(),
                 QString(lang(lng_bot_id_text)) + shown->orvoId());
    } else {
        // Clears the card, so that no text of a bot that has gone stays on the page.
        takeCard(nullptr, QString(), QString(), QString());
    }
    setCardTexts();
}

void ProfileBotInner::showAll() {
    Xmpp::Bot *shown = bot();
    if (!shown) {
        resize(width(), 0);
        return;
    }
    const bool open = shown->isPublic();
    _enter->setVisible(_subscribed);
    _subscribe->setVisible(!_subscribed && open);
    _share->setVisible(open);
    _searchLink->setVisible(_subscribed);
    _clearLink->setVisible(_subscribed);
    _qrCodeLink->setVisible(open);
    resize(width(), countMinHeight() + heightReserve());
}

void ProfileBotInner::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    updateColumn();
    if (!bot()) return;
    // The skip leaves room for the actions heading that paintEvent() draws above the links.
    layoutLinks(layoutDescription(layoutButtons(), true) + int(st::profileHeaderSkip));
}

void ProfileBotInner::paintEvent(QPaintEvent *e) {
    if (paintCovered(e)) return;
    Painter p(this);
    p.setClipRect(e->rect());
    paintHeader(p, _nameText);

    int y = paintIdLine(p);
    if (!bot()) return;
    paintDescription(p, y, lang(lng_bot_introduce));
    if (actionsShown()) paintSectionHeader(p, y, lang(lng_profile_actions_section));
}

void ProfileBotInner::onSubscribeBot() {
    Xmpp::Bot *shown = bot();
    Xmpp::XmppManager *manager = Xmpp::manager();
    // A private bot is never subscribed to from here, even if the slot is called.
    if (shown && manager && shown->isPublic()) (void)manager->subscribeBot(shown->name());
}

void ProfileBotInner::onSubscribeBotResult(QString botName, int errorCode, QString info) {
    Xmpp::Bot *shown = bot();
    if (!shown || botName != peerName()) return;
    takeSubscribeResult(errorCode,
                        lng_bot_subscribe_failed(lt_name, shown->nickname(), lt_error, info));
}

void ProfileBotInner::onUnsubscribeBotResult(QString botName, int errorCode, QString info) {
    // The code is not looked at: a failed unsubscription refreshes the page as well.
    Q_UNUSED(errorCode);
    Q_UNUSED(info);
    if (bot() && botName == peerName()) refreshWithTopBar();
}

void ProfileBotInner::onSearchBotResult(QString id, QString key, QStringList resultIDs,
                                        int errorcode, QString info) {
    Q_UNUSED(id);
    Q_UNUSED(key);
    Q_UNUSED(info);
    takeSearchResult(errorcode, resultIDs);
}

void ProfileBotInner::onBotsUpdated(QString name) {
    if (name == peerName() && bot()) refreshWithTopBar();
}

void ProfileBotInner::onCreateQrcode() {
    if (Xmpp::Bot *shown = bot()) requestProfileQrCode(QStringLiteral("botinfo"), shown);
}
