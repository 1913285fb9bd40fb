#include "main/profile/profilebotinner.h"

#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "main/profile/profileqrcode.h"
#include "main/profile/profilewidget.h"
#include "session/login/XmppManager.h"
#include "session/peer/Bot.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>
#include <QResizeEvent>

ProfileBotInner::ProfileBotInner(ProfileWidget *profile, ScrollArea *scroll, Xmpp::Peer *peer)
    : ProfileInnerBase(profile, scroll, peer ? peer->name() : QString()),
      _botName(peer ? peer->name() : QString()),
      _enter(new FlatButton(this, lang(lng_bot_enter_bot), st::btnShareContact)),
      _subscribe(new FlatButton(this, lang(lng_bot_subscribe_btn), st::btnShareContact)),
      _share(new FlatButton(this, lang(lng_profile_share_bot), st::btnShareContact)),
      _descriptionText(int(st::wndMinWidth) - st::profilePadding.left() -
                       st::profilePadding.right()),
      _searchLink(new LinkButton(this, lang(lng_profile_search_messages), st::btnDefLink)),
      _clearLink(new LinkButton(this, lang(lng_profile_clear_history), st::btnDefLink)),
      _qrCodeLink(new LinkButton(this, lang(lng_profile_create_qrcode), st::btnDefLink)) {
    if (peer && !bot() && peer->isBot()) Xmpp::peerData()->addBot(peer->asBot(), false);
    reloadData();

    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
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
    connect(_enter, &FlatButton::clicked, this, &ProfileBotInner::onSendMessage);
    connect(_subscribe, &FlatButton::clicked, this, &ProfileBotInner::onSubscribeBot);
    connect(_share, &FlatButton::clicked, this, &ProfileBotInner::onShareContact);

    const QString sample = _enter->textWidth() <= _share->textWidth()
                               ? lang(lng_profile_share_contact)
                               : lang(lng_profile_send_message);
    for (FlatButton *button : {_enter, _subscribe, _share}) {
        button->setAutoFontSize(int(st::profileMinBtnPadding), sample);
    }
    connect(_searchLink, &LinkButton::clicked, this, &ProfileBotInner::onSearchInPeer);
    connect(_clearLink, &LinkButton::clicked, this, &ProfileBotInner::onClearHistory);
    connect(_qrCodeLink, &LinkButton::clicked, this, &ProfileBotInner::onCreateQrcode);

    App::setContextItem(QString());
    resizeEvent(nullptr);
    showAll();
}

Xmpp::Peer *ProfileBotInner::peer() const { return bot(); }

Xmpp::Bot *ProfileBotInner::bot() const {
    return _botName.isEmpty() ? nullptr : Xmpp::peerData()->bot(_botName);
}

bool ProfileBotInner::actionsShown() const {
    Xmpp::Bot *shown = bot();
    return shown && (_subscribed || shown->isPublic());
}

void ProfileBotInner::reloadData() {
    _subscribed = !_botName.isEmpty() && Xmpp::peerData()->isBotSubsribed(_botName);
    Xmpp::Bot *shown = bot();
    if (shown) {
        _nickname = shown->nickname();
        _description = shown->description();
        _idLine = QString(lang(lng_bot_id_text)) + shown->orvoId();
        if (Xmpp::PeerImage *photo = shown->photo()) photo->load();
        if (PhotoData *record = App::photo(_botName)) {
            record->date = uint64(unixtime()) * 1000;
            setPhotoLink(TextLinkPtr(new PhotoLink(record, shown)));
        } else {
            setPhotoLink(TextLinkPtr());
        }
    } else {
        _nickname.clear();
        _description.clear();
        _idLine.clear();
        setPhotoLink(TextLinkPtr());
    }
    _descriptionText.setText(st::linkFont, _description, _historyBotNoMonoOptions);
    _nameText.setText(st::profileNameFont, _nickname, _textNameOptions);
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

void ProfileBotInner::hideAll() {
    _enter->hide();
    _share->hide();
}

int ProfileBotInner::countMinHeight() {
    // The QR link's place counts also while it is hidden (a private bot).
    return _qrCodeLink->y() + _qrCodeLink->height() + int(st::profileHeaderSkip);
}

void ProfileBotInner::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    updateColumn();
    if (!bot()) return;
    const int left = columnLeft(), width = contentWidth();
    const int skip = int(st::profileHeaderSkip), little = int(st::setLittleSkip);
    const int half = int((width - int(st::profileButtonSkip)) / 2.);
    int y = st::profilePadding.top() + int(st::profilePhotoSize) + int(st::profileButtonTop);
    _enter->setGeometry(left, y, half, _enter->height());
    _subscribe->setGeometry(left, y, half, _subscribe->height());
    _share->setGeometry(left + width - half, y, half, _share->height());
    y += _share->height();

    // Measured with the options the description is drawn with, so nothing overlaps.
    _descriptionHeight = 0;
    if (!_description.isEmpty()) {
        Text scratch(width);
        scratch.setText(st::linkFont, _description, _historyBotNoMonoOptions);
        _descriptionHeight = scratch.countHeight(width);
        y += skip + _descriptionHeight;
    }
    y += skip;
    if (_subscribed) {
        _searchLink->move(left, y);
        y += _searchLink->height() + little;
        _clearLink->move(left, y);
        y += _clearLink->height() + little;
    }
    _qrCodeLink->move(left, y);
}

void ProfileBotInner::paintEvent(QPaintEvent *e) {
    if (paintCovered(e)) return;
    Painter p(this);
    p.setClipRect(e->rect());
    paintHeader(p, _nameText);

    const style::Font &font = st::linkFont;
    int y = st::profilePadding.top();
    p.setFont(font->qfont);
    p.setPen(st::gray->pen);
    p.drawText(nameLeft(), y + int(st::profilePhotoSize) - font->ascent, _idLine);
    y += int(st::profilePhotoSize) + int(st::profileButtonTop) + _share->height();

    if (!bot()) return;
    if (!_descriptionText.isEmpty()) {
        paintSectionHeader(p, y, lang(lng_bot_introduce));
        p.setPen(st::gray->pen);
        _descriptionText.draw(p, columnLeft(), y, contentWidth());
        y += _descriptionHeight;
    }
    if (actionsShown()) paintSectionHeader(p, y, lang(lng_profile_actions_section));
}

void ProfileBotInner::refreshWithTopBar() {
    reloadData();
    refresh();
    if (MainWidget *main = content()) main->topBar()->showAll();
}

void ProfileBotInner::onSubscribeBot() {
    Xmpp::Bot *shown = bot();
    Xmpp::XmppManager *manager = Xmpp::manager();
    // A private bot is never subscribed to from here, even if the slot is called.
    if (shown && manager && shown->isPublic()) (void)manager->subscribeBot(shown->name());
}

void ProfileBotInner::onSubscribeBotResult(QString botName, int errorCode, QString info) {
    Xmpp::Bot *shown = bot();
    if (!shown || botName != _botName) return;
    if (errorCode == 0) {
        refreshWithTopBar();
    } else if (errorCode > 0) {
        auto *box =
            new InformBox(lng_bot_subscribe_failed(lt_name, shown->nickname(), lt_error, info));
        mainShell()->showLayer(box, false, false);
    }
}

void ProfileBotInner::onUnsubscribeBotResult(QString botName, int errorCode, QString info) {
    Q_UNUSED(errorCode);
    Q_UNUSED(info);
    if (bot() && botName == _botName) refreshWithTopBar();
}

void ProfileBotInner::onSearchBotResult(QString id, QString key, QStringList resultIDs,
                                        int errorcode, QString info) {
    Q_UNUSED(id);
    Q_UNUSED(key);
    Q_UNUSED(info);
    Xmpp::Bot *shown = bot();
    if (!shown || errorcode != 0 || resultIDs.isEmpty() || resultIDs.first() != shown->name()) {
        return;
    }
    reloadData();
    refresh();
}

void ProfileBotInner::onBotsUpdated(QString name) {
    if (name == _botName && bot()) refreshWithTopBar();
}

void ProfileBotInner::onCreateQrcode() {
    if (Xmpp::Bot *shown = bot()) requestProfileQrCode(QStringLiteral("botinfo"), shown);
}
