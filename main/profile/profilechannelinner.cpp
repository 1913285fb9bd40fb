/*
 * Ties a channel's profile page to the registry and to the session's signals, and adds the
 * organisation block to the shared card. reloadData() copies the channel's texts, resizeEvent()
 * trims the organisation's name and measures the introduction, and paintEvent() draws with those
 * results, so a reload has to be followed by a layout before the page is painted. Positions are
 * worked out once in resizeEvent() and followed again from the top in paintEvent(); both must add
 * the same heights in the same order.
 */
#include "main/profile/profilechannelinner.h"

#include "app/ItemRegistry.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "core/MediaOverviewType.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "main/mainwidget.h"
#include "main/profile/profileqrcode.h"
#include "session/login/XmppManager.h"
#include "session/peer/Channel.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>
#include <QResizeEvent>

namespace {

// The article list of a channel among the shared files.
constexpr int64 kChannelArticles = -4;

} // namespace

ProfileChannelInner::ProfileChannelInner(ProfileWidget *profile, ScrollArea *scroll,
                                         Xmpp::Peer *peer)
    : ProfileSubscriptionInner(profile, scroll, peer,
                               {lang(lng_channel_enter_channel), lang(lng_channel_subscribe_btn),
                                lang(lng_profile_share_channel)}),
      _introLink(new LinkButton(this, lang(lng_channel_organization_intro), st::btnDefLink)),
      _introText(textWidth()),
      _historyLink(new LinkButton(this, lang(lng_media_type_channel_history), st::btnDefLink)) {
    // Lookups go by name through the registry, so a channel it does not hold yet is added before
    // the first reloadData(); without it the page would come up empty.
    if (peer && !channel() && peer->isChannel()) {
        Xmpp::peerData()->addChannel(peer->asChannel(), false);
    }
    reloadData();

    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::subscribeChannelResult, this,
                &ProfileChannelInner::onSubscribeChannelResult);
        connect(manager, &Xmpp::XmppManager::unsubscribeChannelResult, this,
                &ProfileChannelInner::onUnsubscribeChannelResult);
        connect(manager, &Xmpp::XmppManager::searchChannelResult, this,
                &ProfileChannelInner::onSearchChannelResult);
    }
    connect(_subscribe, &FlatButton::clicked, this, &ProfileChannelInner::onSubscribeChannel);
    connect(_introLink, &LinkButton::clicked, this,
            &ProfileChannelInner::onToggleOrganizationIntro);
    connect(_historyLink, &LinkButton::clicked, this, &ProfileChannelInner::onScanHistory);
    connect(_qrCodeLink, &LinkButton::clicked, this, &ProfileChannelInner::onCreateQrcode);

    App::setContextItem(QString());
    // Lays out by hand, since reloadData() has just put back the untrimmed organisation name;
    // showAll() then shows the children in their places.
    resizeEvent(nullptr);
    showAll();
}

Xmpp::Peer *ProfileChannelInner::peer() const { return channel(); }

Xmpp::Channel *ProfileChannelInner::channel() const {
    return peerName().isEmpty() ? nullptr : Xmpp::peerData()->channel(peerName());
}

void ProfileChannelInner::reloadData() {
    Xmpp::Peers *peers = Xmpp::peerData();
    _subscribed = !peerName().isEmpty() && peers->isChannelSubsribed(peerName());
    Xmpp::Channel *shown = channel();
    if (shown) {
        takeCard(shown, shown->nickname(), shown->description(),
                 QString(lang(lng_channel_id_text)) + shown->orvoId());
        _organization = shown->organization();
        _organizationDescription = shown->organizationDescription();
    } else {
        takeCard(nullptr, QString(), QString(), QString());
        _organization.clear();
        _organizationDescription.clear();
    }
    // The full name stands here only until resizeEvent() cuts it to the room left beside the
    // toggle link.
    _shownOrganization = _organization;
    setCardTexts();
    // While folded the text is set empty, which is what paintEvent() tests to leave out the
    // introduction and its heading.
    _introText.setText(st::linkFont, _introShown ? _organizationDescription : QString(),
                       _defaultOptions);
}

void ProfileChannelInner::showAll() {
    if (!channel()) {
        resize(width(), 0);
        return;
    }
    _enter->setVisible(_subscribed);
    _subscribe->setVisible(!_subscribed);
    // Unlike a bot, a channel has no private case here: Share and the QR code are shown for every
    // known channel.
    _share->show();
    _introLink->show();
    _historyLink->show();
    _searchLink->setVisible(_subscribed);
    _clearLink->setVisible(_subscribed);
    _qrCodeLink->show();
    resize(width(), countMinHeight() + heightReserve());
}

// Walks down the column with y: buttons, description, organisation line, introduction if unfolded,
// then the links. Each skip leaves the room of a section heading that paintEvent() draws there.
void ProfileChannelInner::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    updateColumn();
    const int left = columnLeft(), width = contentWidth();
    const int skip = int(st::profileHeaderSkip), little = int(st::setLittleSkip);
    int y = st::profilePadding.top() + int(st::profilePhotoSize) + int(st::profileButtonTop);
    if (channel()) {
        y = layoutDescription(layoutButtons(), false);
        y += skip;
        // Right-aligned in the column: with left 100, width 400 and a link 60 wide, x is 440.
        _introLink->move(left + width - _introLink->width(), y);
        y += st::linkFont->height;
        // The name shares its line with the link. In a column of 400 with a link of 60 and a gap
        // of 20, it is cut to 320, so the two never overlap.
        _shownOrganization = App::clipsStringToWidthTail(
            _organization, width - _introLink->width() - int(st::profileNameLeft), st::linkFont);

        // Measured with the options the text is drawn with, so nothing overlaps.
        _introHeight =
            _introShown ? textHeight(_organizationDescription, _defaultOptions, width) : 0;
        // A folded or empty introduction adds nothing, not even the room for its heading.
        // Unfolded, with a skip of 40 and a text of 90, everything below moves down by 130.
        if (_introHeight) y += skip + _introHeight;
    }
    y += skip;
    _historyLink->move(left, y);
    y += _historyLink->height() + little;
    if (channel()) {
        layoutLinks(y);
    } else {
        _qrCodeLink->move(left, y);
    }
}

void ProfileChannelInner::paintEvent(QPaintEvent *e) {
    if (paintCovered(e)) return;
    Painter p(this);
    p.setClipRect(e->rect());
    paintHeader(p, _nameText);

    const int left = columnLeft(), width = contentWidth();
    const style::Font &font = st::linkFont;
    int y = paintIdLine(p);

    if (channel()) {
        paintDescription(p, y, lang(lng_channel_introduce_channel));
        paintSectionHeader(p, y, lang(lng_channel_organization_channel));
        p.setFont(font->qfont);
        p.setPen(st::gray->pen);
        // Takes its height from the link rather than from y, so the name stays on the link's line.
        p.drawText(left, _introLink->y() + font->ascent, _shownOrganization);
        y += font->height;
        if (!_introText.isEmpty()) {
            paintSectionHeader(p, y, lang(lng_channel_organization_intro));
            p.setPen(st::gray->pen);
            _introText.draw(p, left, y, width);
            // Advances by the height measured in resizeEvent(), which keeps the next heading in
            // step with the links placed there.
            y += _introHeight;
        }
    }
    paintSectionHeader(p, y, lang(lng_profile_actions_section));
}

void ProfileChannelInner::onSubscribeChannel() {
    Xmpp::Channel *shown = channel();
    Xmpp::XmppManager *manager = Xmpp::manager();
    // Only sends the request; the page changes when the answer reaches onSubscribeChannelResult().
    if (shown && manager) (void)manager->subscribeChannel(shown->name());
}

void ProfileChannelInner::onSubscribeChannelResult(QString channelName, int code, QString error) {
    Xmpp::Channel *shown = channel();
    // Answers arrive for whichever channel was asked about, so one that names another channel is
    // dropped here.
    if (!shown || channelName != peerName()) return;
    takeSubscribeResult(code,
                        lng_channel_subscribe_failed(lt_name, shown->nickname(), lt_error, error));
}

void ProfileChannelInner::onUnsubscribeChannelResult(QString channelName, int code, QString error) {
    Q_UNUSED(code);
    Q_UNUSED(error);
    // As the bot page: the top bar's unsubscription shows here at once.
    if (channel() && channelName == peerName()) refreshWithTopBar();
}

void ProfileChannelInner::onSearchChannelResult(QString id, QString key, QStringList names,
                                                int code, QString error) {
    Q_UNUSED(id);
    Q_UNUSED(key);
    Q_UNUSED(error);
    takeSearchResult(code, names);
}

void ProfileChannelInner::onToggleOrganizationIntro() {
    _introShown = !_introShown;
    // reloadData() fills or empties the introduction according to the new flag. It has to run
    // before refresh(), so that the page is brought up to date with the new text.
    reloadData();
    refresh();
}

void ProfileChannelInner::onScanHistory() {
    Xmpp::Channel *shown = channel();
    MainWidget *main = content();
    // kChannelArticles makes the overview list the channel's articles instead of ordinary shared
    // files. Without a channel or a main widget the click does nothing.
    if (shown && main) main->showMediaOverview(shown, OverviewFiles, kChannelArticles, false, -1);
}

void ProfileChannelInner::onCreateQrcode() {
    if (Xmpp::Channel *shown = channel())
        requestProfileQrCode(QStringLiteral("channelinfo"), shown);
}
