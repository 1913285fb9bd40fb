#include "main/profile/profilechannelinner.h"

#include "app/ItemRegistry.h"
#include "app/MediaLinks.h"
#include "app/MediaRegistries.h"
#include "app/appaccessors.h"
#include "app/apputils.h"
#include "app/structs.h"
#include "app/window.h"
#include "core/MediaOverviewType.h"
#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "main/mainpages.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "main/profile/profileqrcode.h"
#include "main/profile/profilewidget.h"
#include "session/login/XmppManager.h"
#include "session/peer/Channel.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QPaintEvent>
#include <QResizeEvent>

namespace {

// The article list of a channel among the shared files.
constexpr int64 kChannelArticles = -4;

int channelTextWidth() {
    return int(st::wndMinWidth) - st::profilePadding.left() - st::profilePadding.right();
}

// The height of a text laid out at `width` with the options it is drawn with.
int channelTextHeight(const QString &text, const TextParseOptions &options, int width) {
    if (text.isEmpty()) return 0;
    Text scratch(width);
    scratch.setText(st::linkFont, text, options);
    return scratch.countHeight(width);
}

} // namespace

ProfileChannelInner::ProfileChannelInner(ProfileWidget *profile, ScrollArea *scroll,
                                         Xmpp::Peer *peer)
    : ProfileInnerBase(profile, scroll, peer ? peer->name() : QString()),
      _channelName(peer ? peer->name() : QString()),
      _enter(new FlatButton(this, lang(lng_channel_enter_channel), st::btnShareContact)),
      _subscribe(new FlatButton(this, lang(lng_channel_subscribe_btn), st::btnShareContact)),
      _share(new FlatButton(this, lang(lng_profile_share_channel), st::btnShareContact)),
      _descriptionText(channelTextWidth()),
      _introLink(new LinkButton(this, lang(lng_channel_organization_intro), st::btnDefLink)),
      _introText(channelTextWidth()),
      _historyLink(new LinkButton(this, lang(lng_media_type_channel_history), st::btnDefLink)),
      _searchLink(new LinkButton(this, lang(lng_profile_search_messages), st::btnDefLink)),
      _clearLink(new LinkButton(this, lang(lng_profile_clear_history), st::btnDefLink)),
      _qrCodeLink(new LinkButton(this, lang(lng_profile_create_qrcode), st::btnDefLink)) {
    if (peer && !channel() && peer->isChannel()) {
        Xmpp::peerData()->addChannel(peer->asChannel(), false);
    }
    reloadData();

    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::subscribeChannelResult, this,
                &ProfileChannelInner::onSubscribeChannelResult);
        connect(manager, &Xmpp::XmppManager::unsubscribeChannelResult, this,
                &ProfileChannelInner::onUnsubscribeChannelResult);
        connect(manager, &Xmpp::XmppManager::searchChannelResult, this,
                &ProfileChannelInner::onSearchChannelResult);
    }
    connect(_enter, &FlatButton::clicked, this, &ProfileChannelInner::onSendMessage);
    connect(_subscribe, &FlatButton::clicked, this, &ProfileChannelInner::onSubscribeChannel);
    connect(_share, &FlatButton::clicked, this, &ProfileChannelInner::onShareContact);

    const QString sample = _enter->textWidth() <= _share->textWidth()
                               ? lang(lng_profile_share_contact)
                               : lang(lng_profile_send_message);
    for (FlatButton *button : {_enter, _subscribe, _share}) {
        button->setAutoFontSize(int(st::profileMinBtnPadding), sample);
    }

    connect(_introLink, &LinkButton::clicked, this,
            &ProfileChannelInner::onToggleOrganizationIntro);
    connect(_historyLink, &LinkButton::clicked, this, &ProfileChannelInner::onScanHistory);
    connect(_searchLink, &LinkButton::clicked, this, &ProfileChannelInner::onSearchInPeer);
    connect(_clearLink, &LinkButton::clicked, this, &ProfileChannelInner::onClearHistory);
    connect(_qrCodeLink, &LinkButton::clicked, this, &ProfileChannelInner::onCreateQrcode);

    App::setContextItem(QString());
    resizeEvent(nullptr);
    showAll();
}

Xmpp::Peer *ProfileChannelInner::peer() const { return channel(); }

Xmpp::Channel *ProfileChannelInner::channel() const {
    return _channelName.isEmpty() ? nullptr : Xmpp::peerData()->channel(_channelName);
}

void ProfileChannelInner::reloadData() {
    Xmpp::Peers *peers = Xmpp::peerData();
    _subscribed = !_channelName.isEmpty() && peers->isChannelSubsribed(_channelName);
    Xmpp::Channel *shown = channel();
    if (shown) {
        _nickname = shown->nickname();
        _description = shown->description();
        _idLine = QString(lang(lng_channel_id_text)) + shown->orvoId();
        _organization = shown->organization();
        _organizationDescription = shown->organizationDescription();
        _shownOrganization = _organization;
        if (Xmpp::PeerImage *photo = shown->photo()) photo->load();
        if (PhotoData *record = App::photo(_channelName)) {
            record->date = uint64(unixtime()) * 1000;
            setPhotoLink(TextLinkPtr(new PhotoLink(record, shown)));
        } else {
            setPhotoLink(TextLinkPtr());
        }
    } else {
        _nickname.clear();
        _description.clear();
        _idLine.clear();
        _organization.clear();
        _shownOrganization.clear();
        _organizationDescription.clear();
        setPhotoLink(TextLinkPtr());
    }
    _descriptionText.setText(st::linkFont, _description, _historyBotNoMonoOptions);
    _introText.setText(st::linkFont, _introShown ? _organizationDescription : QString(),
                       _defaultOptions);
    _nameText.setText(st::profileNameFont, _nickname, _textNameOptions);
}

void ProfileChannelInner::showAll() {
    if (!channel()) {
        resize(width(), 0);
        return;
    }
    _enter->setVisible(_subscribed);
    _subscribe->setVisible(!_subscribed);
    _share->show();
    _introLink->show();
    _historyLink->show();
    _searchLink->setVisible(_subscribed);
    _clearLink->setVisible(_subscribed);
    _qrCodeLink->show();
    resize(width(), countMinHeight() + heightReserve());
}

void ProfileChannelInner::hideAll() {
    _enter->hide();
    _share->hide();
}

int ProfileChannelInner::countMinHeight() {
    return _qrCodeLink->y() + _qrCodeLink->height() + int(st::profileHeaderSkip);
}

void ProfileChannelInner::resizeEvent(QResizeEvent *e) {
    Q_UNUSED(e);
    updateColumn();
    const int left = columnLeft(), width = contentWidth();
    const int skip = int(st::profileHeaderSkip), little = int(st::setLittleSkip);
    const int half = int((width - int(st::profileButtonSkip)) / 2.);
    int y = st::profilePadding.top() + int(st::profilePhotoSize) + int(st::profileButtonTop);
    if (channel()) {
        _enter->setGeometry(left, y, half, _enter->height());
        _subscribe->setGeometry(left, y, half, _subscribe->height());
        _share->setGeometry(left + width - half, y, half, _share->height());
        y += _share->height();

        // Measured with the options the texts are drawn with, so nothing overlaps.
        _descriptionHeight = channelTextHeight(_description, _historyBotNoMonoOptions, width);
        if (_descriptionHeight) y += skip + _descriptionHeight;

        y += skip;
        _introLink->move(left + width - _introLink->width(), y);
        y += st::linkFont->height;
        _shownOrganization = App::clipsStringToWidthTail(
            _organization, width - _introLink->width() - int(st::profileNameLeft), st::linkFont);

        _introHeight =
            _introShown ? channelTextHeight(_organizationDescription, _defaultOptions, width) : 0;
        if (_introHeight) y += skip + _introHeight;
    }
    y += skip;
    _historyLink->move(left, y);
    y += _historyLink->height() + little;
    if (channel() && _subscribed) {
        _searchLink->move(left, y);
        y += _searchLink->height() + little;
        _clearLink->move(left, y);
        y += _clearLink->height() + little;
    }
    _qrCodeLink->move(left, y);
}

void ProfileChannelInner::paintEvent(QPaintEvent *e) {
    if (paintCovered(e)) return;
    Painter p(this);
    p.setClipRect(e->rect());
    paintHeader(p, _nameText);

    const int left = columnLeft(), width = contentWidth();
    const style::Font &font = st::linkFont;
    int y = st::profilePadding.top();
    p.setFont(font->qfont);
    p.setPen(st::gray->pen);
    p.drawText(nameLeft(), y + int(st::profilePhotoSize) - font->ascent, _idLine);
    y += int(st::profilePhotoSize) + int(st::profileButtonTop) + _share->height();

    if (channel()) {
        if (!_descriptionText.isEmpty()) {
            paintSectionHeader(p, y, lang(lng_channel_introduce_channel));
            p.setPen(st::gray->pen);
            _descriptionText.draw(p, left, y, width);
            y += _descriptionHeight;
        }
        paintSectionHeader(p, y, lang(lng_channel_organization_channel));
        p.setFont(font->qfont);
        p.setPen(st::gray->pen);
        p.drawText(left, _introLink->y() + font->ascent, _shownOrganization);
        y += font->height;
        if (!_introText.isEmpty()) {
            paintSectionHeader(p, y, lang(lng_channel_organization_intro));
            p.setPen(st::gray->pen);
            _introText.draw(p, left, y, width);
            y += _introHeight;
        }
    }
    paintSectionHeader(p, y, lang(lng_profile_actions_section));
}

void ProfileChannelInner::refreshWithTopBar() {
    reloadData();
    refresh();
    if (MainWidget *main = content()) main->topBar()->showAll();
}

void ProfileChannelInner::onSubscribeChannel() {
    Xmpp::Channel *shown = channel();
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (shown && manager) (void)manager->subscribeChannel(shown->name());
}

void ProfileChannelInner::onSubscribeChannelResult(QString channelName, int code, QString error) {
    Xmpp::Channel *shown = channel();
    if (!shown || channelName != _channelName) return;
    if (code == 0) {
        refreshWithTopBar();
    } else if (code > 0) {
        auto *box = new InformBox(
            lng_channel_subscribe_failed(lt_name, shown->nickname(), lt_error, error));
        mainShell()->showLayer(box, false, false);
    }
}

void ProfileChannelInner::onUnsubscribeChannelResult(QString channelName, int code, QString error) {
    Q_UNUSED(code);
    Q_UNUSED(error);
    // As the bot page: the top bar's unsubscription shows here at once.
    if (channel() && channelName == _channelName) refreshWithTopBar();
}

void ProfileChannelInner::onSearchChannelResult(QString id, QString key, QStringList names,
                                                int code, QString error) {
    Q_UNUSED(id);
    Q_UNUSED(key);
    Q_UNUSED(error);
    Xmpp::Channel *shown = channel();
    if (!shown || code != 0 || names.isEmpty() || names.first() != shown->name()) return;
    reloadData();
    refresh();
}

void ProfileChannelInner::onToggleOrganizationIntro() {
    _introShown = !_introShown;
    reloadData();
    refresh();
}

void ProfileChannelInner::onScanHistory() {
    Xmpp::Channel *shown = channel();
    MainWidget *main = content();
    if (shown && main) main->showMediaOverview(shown, OverviewFiles, kChannelArticles, false, -1);
}

void ProfileChannelInner::onCreateQrcode() {
    if (Xmpp::Channel *shown = channel())
        requestProfileQrCode(QStringLiteral("channelinfo"), shown);
}
