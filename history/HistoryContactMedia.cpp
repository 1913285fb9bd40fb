#include "history/HistoryContactMedia.h"

#include "app/AppCorners.h"
#include "app/DefaultAvatars.h"
#include "history/HistoryMediaHooks.h"
#include "history/HistoryMediaParts.h"
#include "lang/lang.h"
#include "session/login/XmppManager.h"
#include "session/peer/Bot.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/text/textstyle.h"
#include "ui/widgets/twidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace HistoryMediaParts;

namespace {

// Node names are ASCII letters, digits and a few marks; anything else is no peer's name.
bool validPeerName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("\\A[A-Za-z0-9_.\\-]+\\z"));
    return re.match(name).hasMatch();
}

template <typename T>
std::unique_ptr<T> unsaved(const QString &name) {
    auto made = std::make_unique<T>(name);
    // The card's own copy: its fields never reach the databases.
    made->setAutoSave(false);
    made->setName(name);
    return made;
}

} // namespace

std::optional<HistoryListHost::CardPeer> contactCardPeerKind(const QString &name) {
    using Kind = HistoryListHost::CardPeer;
    if (!validPeerName(name)) return std::nullopt;
    if (Xmpp::Peer::checkNameIsUser(name)) return Kind::User;
    if (Xmpp::Peer::checkNameIsGroup(name)) return Kind::Group;
    if (Xmpp::Peer::checkNameIsBot(name)) return Kind::Bot;
    if (Xmpp::Peer::checkNameIsChannel(name)) return Kind::Channel;
    return std::nullopt;
}

QString contactCardKindLabel(const QString &name) {
    const std::optional<HistoryListHost::CardPeer> kind = contactCardPeerKind(name);
    if (!kind) return QString();
    switch (*kind) {
    case HistoryListHost::CardPeer::User: return lang(lng_friend_card);
    case HistoryListHost::CardPeer::Group: return lang(lng_group_card);
    case HistoryListHost::CardPeer::Bot: return lang(lng_bot_card);
    case HistoryListHost::CardPeer::Channel: return lang(lng_channel_card);
    }
    return QString();
}

bool lookUpContactCardPeer(const QString &name) {
    const std::optional<HistoryListHost::CardPeer> kind = contactCardPeerKind(name);
    HistoryListHost *host = historyListHost();
    if (!kind || !host || Xmpp::peerData()->peer(name)) return false;
    host->searchCardPeer(*kind, name);
    return true;
}

HistoryContact::HistoryContact(const QString &json) : HistoryMedia(0), _json(json) {
    const QJsonObject fields = QJsonDocument::fromJson(json.toUtf8()).object();
    _name = fields.value(QLatin1String("name")).toVariant().toString();
    _nickname = fields.value(QLatin1String("nickname")).toVariant().toString();
    _orvoId = fields.value(QLatin1String("orvoid")).toVariant().toString();
    _photo = fields.value(QLatin1String("photo_thumb_url")).toVariant().toString();

    if (validPeerName(_name)) {
        if (Xmpp::Peer::checkNameIsGroup(_name)) {
            if (Xmpp::XmppManager *manager = Xmpp::manager()) {
                (void)manager->searchGroupsForCardMsg(_name);
            }
        }
        _peer = Xmpp::peerData()->peer(_name);
        if (!_peer) {
            _ownPeer = buildPeer();
            _peer = _ownPeer.get();
        }
    }

    _maxw = int(st::mediaMaxWidth);
    _orvoIdText.setText(st::mediaFont, _orvoId, mediaNameOptions());
    _kind.setText(st::mediaFont, contactCardKindLabel(_name), mediaNameOptions());
    _nicknameWidth = st::mediaFont->width(_nickname);
    if (_peer) {
        if (Xmpp::PeerImage *photo = _peer->photo()) photo->load();
    }
}

HistoryContact::~HistoryContact() = default;

std::unique_ptr<Xmpp::Peer> HistoryContact::buildPeer() const {
    // The first rule that fits, in the order group, user, bot, channel.
    if (Xmpp::Peer::checkNameIsGroup(_name)) {
        auto group = unsaved<Xmpp::Group>(_name);
        group->setNickname(_nickname);
        group->setOrvoId(_orvoId);
        group->setAvatar(_photo);
        return group;
    }
    if (Xmpp::Peer::checkNameIsUser(_name)) {
        auto user = unsaved<Xmpp::User>(_name);
        user->setNickname(_nickname);
        user->setOrvoId(_orvoId);
        user->setAvatarThumb(_photo);
        user->setAvatarSrc(_photo);
        return user;
    }
    if (Xmpp::Peer::checkNameIsBot(_name)) {
        auto bot = unsaved<Xmpp::Bot>(_name);
        bot->setNickname(_nickname);
        bot->setOrvoId(_orvoId);
        bot->setTitleImgKey(_photo);
        return bot;
    }
    if (Xmpp::Peer::checkNameIsChannel(_name)) {
        auto channel = unsaved<Xmpp::Channel>(_name);
        channel->setNickname(_nickname);
        channel->setOrvoId(_orvoId);
        channel->setTitleImgKey(_photo);
        return channel;
    }
    return nullptr;
}

QString HistoryContact::inDialogsText(const QString &fromName, bool out, bool group) const {
    return dialogLastText(fromName, lang(lng_in_dlg_card_sent), lang(lng_in_dlg_card_recv), out,
                          group);
}

bool HistoryContact::hasPoint(int x, int y, const HistoryItem *parent, int width) const {
    Q_UNUSED(parent);
    Q_UNUSED(width);
    return x >= 0 && y >= 0 && x < W() && y < _height;
}

void HistoryContact::initDimensions(const HistoryItem *parent) {
    _minh = st::mediaPadding.top() + int(st::mediaThumbSize) + st::mediaPadding.bottom() +
            _kind.minHeight();
    _minh += senderHeaderHeight(parent);
    if (parent && parent->isReply()) _minh += parent->getReplyHeight();
    _maxw = kMaxWidth;
    _height = _minh;
}

bool HistoryContact::canForward() {
    if (!_peer) return false;
    if (!_peer->isBot()) return true;
    return static_cast<Xmpp::Bot *>(_peer)->isPublic();
}

void HistoryContact::draw(Painter &p, const HistoryItem *parent, bool selected, int width) const {
    if (width < 0) width = W();
    if (width < 1 || !parent) return;
    width = qMin(width, _maxw);
    const bool out = parent->out();
    int top = senderHeaderHeight(parent);
    drawBubble(p, parent, selected, width, _height);
    if (parent->isReply()) {
        parent->drawReply(p, parent, 0, st::msgPadding.top(), width);
        top += parent->getReplyHeight();
    }
    drawSenderHeader(p, parent, st::mediaPadding.left(), width);

    const style::Color &detail = selected ? (out ? st::mediaOutSelectColor : st::mediaInSelectColor)
                                          : (out ? st::mediaOutColor : st::mediaInColor);
    p.setFont(st::mediaFont);
    p.setPen(detail);
    _kind.drawElided(p, st::mediaPadding.left(), top + st::mediaPadding.top(), _maxw, 1);

    const int side = int(st::mediaThumbSize);
    const int photoTop = top + st::mediaPadding.top() + _kind.minHeight();
    Xmpp::PeerImage *photo = _peer ? _peer->photo() : nullptr;
    if (photo && !photo->isNull()) {
        p.drawPixmap(st::mediaPadding.left(), photoTop, photo->pixCircled(side, side));
    } else {
        p.drawPixmap(st::mediaPadding.left(), photoTop, side, side,
                     userDefPhoto(1)->pixRounded(side, side));
    }
    if (selected) {
        if (const style::textStyle *style = textstyleCurrent()) {
            App::roundRect(p, st::mediaPadding.left(), photoTop, side, side,
                           style->selectOverlayColor, App::SelectOverlayCorners);
        }
    }

    const int tleft = st::mediaPadding.left() + side + st::mediaPadding.right();
    const int available = width - tleft - st::mediaPadding.right();
    p.setPen(st::black);
    p.drawText(tleft,
               top + st::mediaPadding.top() + int(st::mediaNameTop) + st::mediaFont->ascent +
                   _kind.minHeight(),
               available < _nicknameWidth ? st::mediaFont->elided(_nickname, available)
                                          : _nickname);

    p.setPen(detail);
    _orvoIdText.drawElided(p, tleft,
                           top + st::mediaPadding.top() + side - int(st::mediaDetailsShift) -
                               st::mediaFont->height + _kind.minHeight(),
                           width - tleft - st::msgPadding.right() - parent->skipBlockWidth(), 1);

    parent->drawInfo(p, width, _height, selected, InfoDisplayInBubble, false);
}

void HistoryContact::getState(TextLinkPtr &link, HistoryCursorState &state, int x, int y,
                              const HistoryItem *parent, int width) const {
    if (width < 0) width = W();
    if (!parent) return;
    if (senderHeaderHit(link, parent, x, y, st::mediaPadding.left(), width)) return;
    int top = senderHeaderHeight(parent);
    if (parent->isReply()) top += st::msgPadding.top() + parent->getReplyHeight();
    if (x >= 0 && x < width && y >= top && y < _height && _peer) {
        if (parent->pointInTime(width, _height, x, y, InfoDisplayInBubble)) {
            state = HistoryInDateCursorState;
        }
    }
}
